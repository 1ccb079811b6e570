/**
 * Wakes a view exactly when what it shows next changes, and only while the page is visible. Each
 * wake asks `nextChange` again, so a tick that lands early (or a page that slept) corrects itself;
 * when the page is shown again the view catches up at once.
 */
import type { Cancel, Clock } from './clock';
import type { PageVisibility } from './visibility';

/** Lands a tick just after the shown value changes, never just before it. */
export const TICK_MARGIN_MS = 2;

export interface DrawingTickerOptions {
	clock: Clock;
	visibility: PageVisibility;
	/** Milliseconds until the shown value next changes; null while nothing changes by itself. */
	nextChange: () => number | null;
	/** Redraws from the clock's current instant. */
	tick: () => void;
}

export class DrawingTicker {
	readonly #options: DrawingTickerOptions;
	#cancelTick: Cancel | null = null;
	#stopWatching: Cancel | null = null;

	constructor(options: DrawingTickerOptions) {
		this.#options = options;
	}

	/** Starts ticking and watching visibility; the returned function stops both. */
	start(): Cancel {
		this.#stopWatching ??= this.#options.visibility.subscribe(() => {
			if (this.#options.visibility.visible()) this.#options.tick();
			this.rearm();
		});
		this.rearm();
		return () => {
			this.#stopWatching?.();
			this.#stopWatching = null;
			this.#cancel();
		};
	}

	/** Call after every change of what is shown: the next tick is worked out again. */
	rearm(): void {
		this.#cancel();
		if (!this.#stopWatching || !this.#options.visibility.visible()) return;
		const wait = this.#options.nextChange();
		if (wait === null) return;
		this.#cancelTick = this.#options.clock.after(Math.max(0, wait) + TICK_MARGIN_MS, () => {
			this.#cancelTick = null;
			this.#options.tick();
			this.rearm();
		});
	}

	/** Whether a tick is armed (tests). */
	get armed(): boolean {
		return this.#cancelTick !== null;
	}

	#cancel(): void {
		this.#cancelTick?.();
		this.#cancelTick = null;
	}
}
