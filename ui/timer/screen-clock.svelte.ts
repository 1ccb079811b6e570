/**
 * The instant the timer screen draws: refreshed on each whole second a running timer's digits
 * change (or a stopped round's overtime, which counts from its called end) and at once after
 * every change of the timer store. Nothing ticks while the page is
 * hidden; showing it again redraws at once. Readings always derive from the stored instants.
 */
import type { Cancel, Clock } from '$lib/clock';
import { DrawingTicker } from '$lib/drawing-ticker';
import type { PageVisibility } from '$lib/visibility';
import type { TimerStore } from './timer-store.svelte';
import { msToNextCountedChange } from './timers';

export class ScreenClock {
	now = $state(0);
	readonly #clock: Clock;
	readonly #timer: TimerStore;
	readonly #ticker: DrawingTicker;

	constructor(clock: Clock, timer: TimerStore, visibility: PageVisibility) {
		this.#clock = clock;
		this.#timer = timer;
		this.now = clock.now();
		this.#ticker = new DrawingTicker({
			clock,
			visibility,
			nextChange: () => msToNextCountedChange(timer.running, timer.timers, timer.mainEndedAt, this.#clock.now()),
			tick: () => (this.now = this.#clock.now())
		});
	}

	/** Starts following the store; the returned function stops every timer. */
	start(): Cancel {
		const unsubscribe = this.#timer.subscribe(() => {
			this.now = this.#clock.now();
			this.#ticker.rearm();
		});
		const stopTicker = this.#ticker.start();
		return () => {
			unsubscribe();
			stopTicker();
		};
	}
}
