/**
 * The instant the timer screen draws: refreshed every 200 ms while the round runs and at once
 * after every change of the timer store. Readings always derive from the stored instants.
 */
import type { Cancel, Clock } from '$lib/clock';
import type { TimerStore } from './timer-store.svelte';

export const DIAL_REFRESH_MS = 200;

export class ScreenClock {
	now = $state(0);
	readonly #clock: Clock;
	readonly #timer: TimerStore;
	#stopTick: Cancel | null = null;

	constructor(clock: Clock, timer: TimerStore) {
		this.#clock = clock;
		this.#timer = timer;
		this.now = clock.now();
	}

	/** Starts following the store; the returned function stops every timer. */
	start(): Cancel {
		const follow = () => {
			this.now = this.#clock.now();
			if (this.#timer.running && !this.#stopTick) {
				this.#stopTick = this.#clock.every(DIAL_REFRESH_MS, () => (this.now = this.#clock.now()));
			} else if (!this.#timer.running && this.#stopTick) {
				this.#stopTick();
				this.#stopTick = null;
			}
		};
		const unsubscribe = this.#timer.subscribe(follow);
		follow();
		return () => {
			unsubscribe();
			this.#stopTick?.();
			this.#stopTick = null;
		};
	}
}
