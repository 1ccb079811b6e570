/**
 * Keeps the hall display's reading in step with the main window. The other window announces its
 * writes through the store's change events; the display also looks at the stored texts on every
 * tick, so it follows within a second even where no event arrives. While a round runs the tick
 * lands on each whole second the digits change at; otherwise it comes once a second. Nothing
 * ticks while the display is hidden or minimised; showing it again reads the store at once.
 */
import type { Cancel, Clock } from '$lib/clock';
import type { StoreEvents } from '$lib/store-events';
import { DrawingTicker } from '$lib/drawing-ticker';
import type { PageVisibility } from '$lib/visibility';
import type { KeyValueStore } from '$lib/storage';
import {
	FOLLOWED_KEYS,
	loadHallSource,
	msToNextChange,
	readHall,
	storedTexts,
	type HallReading,
	type HallSource
} from './hall-reading';

export const IDLE_CHECK_MS = 1000;

export interface HallFollowerOptions {
	clock: Clock;
	store: KeyValueStore | null;
	events: StoreEvents;
	visibility: PageVisibility;
}

export class HallFollower {
	reading: HallReading = $state.raw() as HallReading;
	readonly #clock: Clock;
	readonly #store: KeyValueStore | null;
	readonly #events: StoreEvents;
	#source: HallSource;
	#texts: string;
	readonly #ticker: DrawingTicker;

	constructor({ clock, store, events, visibility }: HallFollowerOptions) {
		this.#clock = clock;
		this.#store = store;
		this.#events = events;
		this.#ticker = new DrawingTicker({
			clock,
			visibility,
			nextChange: () => msToNextChange(this.#source, this.#clock.now()) ?? IDLE_CHECK_MS,
			tick: () => this.#read()
		});
		this.#texts = storedTexts(store);
		this.#source = loadHallSource(store, clock.now());
		this.reading = readHall(this.#source, clock.now());
	}

	/** Starts following; the returned function stops every timer and listener. */
	start(): Cancel {
		const unsubscribe = this.#events((key) => {
			if (key !== null && !FOLLOWED_KEYS.includes(key)) return;
			this.#read();
			this.#ticker.rearm();
		});
		const stopTicker = this.#ticker.start();
		return () => {
			unsubscribe();
			stopTicker();
		};
	}

	#read(): void {
		const now = this.#clock.now();
		const texts = storedTexts(this.#store);
		if (texts !== this.#texts) {
			this.#texts = texts;
			this.#source = loadHallSource(this.#store, now);
		}
		this.reading = readHall(this.#source, now);
	}
}
