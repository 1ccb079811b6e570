/**
 * Hides the pointer over the hall display once it has rested for a while, so that no cursor sits
 * on the projected digits; any movement shows it again.
 */
import type { Cancel, Clock } from '$lib/clock';

export const CURSOR_IDLE_MS = 3000;

export class IdleCursor {
	hidden = $state(false);
	readonly #clock: Clock;
	#cancel: Cancel | null = null;

	constructor(clock: Clock) {
		this.#clock = clock;
	}

	/** Call on every pointer movement (and once at the start). */
	moved(): void {
		this.hidden = false;
		this.#cancel?.();
		this.#cancel = this.#clock.after(CURSOR_IDLE_MS, () => {
			this.#cancel = null;
			this.hidden = true;
		});
	}

	stop(): void {
		this.#cancel?.();
		this.#cancel = null;
	}
}
