/**
 * The two readings the navigation shows: the round timer's remaining time and round, and the
 * number of stored ruling records. One object for the whole run.
 */
import { systemClock, type Cancel, type Clock } from '$lib/clock';
import { DrawingTicker } from '$lib/drawing-ticker';
import { minutesAndSeconds } from '$lib/time-text';
import { documentVisibility, pollWhileVisible, type PageVisibility } from '$lib/visibility';
import { readRulingLogCount } from './ruling-count';
import { timerIndicatorShown, type NavigationReadings } from './timer-indicator';
import { timerStore } from 'ui/timer';

export const RULING_REFRESH_MS = 3000;

/** What the navigation shows of the round timer at one instant. */
export interface TimerReading {
	running: boolean;
	/** Whole seconds left on the main timer. */
	remaining: number;
	baseSeconds: number;
	round: number;
	/** Milliseconds until `remaining` next changes by itself; null while it stands still. */
	msToNextChange: number | null;
}

export interface TimerSource {
	read(now: number): TimerReading;
	/** Calls `changed` after every change of the timer; returns the unsubscribe. */
	subscribe(changed: () => void): () => void;
}

export interface StatusReadingsOptions {
	clock: Clock;
	timer: TimerSource;
	countRulings: () => number;
	visibility: PageVisibility;
}

export class StatusReadings implements NavigationReadings {
	remaining = $state(0);
	baseSeconds = $state(0);
	round = $state(1);
	running = $state(false);
	rulingLogCount = $state(0);

	readonly #digits = $derived(minutesAndSeconds(this.remaining));
	readonly mm = $derived(this.#digits.mm);
	readonly ss = $derived(this.#digits.ss);
	/** On while the round runs or stands part-way (paused or finished). */
	readonly timerIndicator = $derived(timerIndicatorShown(this));

	readonly #clock: Clock;
	readonly #timer: TimerSource;
	readonly #countRulings: () => number;
	readonly #ticker: DrawingTicker;
	#stops: Cancel[] = [];

	constructor({ clock, timer, countRulings, visibility }: StatusReadingsOptions) {
		this.#clock = clock;
		this.#timer = timer;
		this.#countRulings = countRulings;
		this.#ticker = new DrawingTicker({
			clock,
			visibility,
			nextChange: () => timer.read(clock.now()).msToNextChange,
			tick: () => this.#readTimer()
		});
		this.#readTimer();
		this.#stops.push(
			timer.subscribe(() => this.refreshTimer()),
			this.#ticker.start(),
			// The count is polled only while it can be seen, and read again as soon as it can.
			pollWhileVisible(clock, visibility, RULING_REFRESH_MS, () => this.refreshRulings())
		);
	}

	refreshTimer(): void {
		this.#readTimer();
		this.#ticker.rearm();
	}

	#readTimer(): void {
		const reading = this.#timer.read(this.#clock.now());
		this.remaining = reading.remaining;
		this.baseSeconds = reading.baseSeconds;
		this.round = reading.round;
		this.running = reading.running;
	}

	refreshRulings(): void {
		this.rulingLogCount = this.#countRulings();
	}

	/** Stops every timer of the object (tests and teardown only; the frame keeps it for good). */
	dispose(): void {
		for (const stop of this.#stops.splice(0)) stop();
	}
}

let shared: StatusReadings | undefined;

/** The one object of the run, created and started on first use. */
export function statusReadings(): StatusReadings {
	shared ??= new StatusReadings({
		clock: systemClock,
		timer: timerStore(),
		countRulings: () => readRulingLogCount(),
		visibility: documentVisibility
	});
	return shared;
}
