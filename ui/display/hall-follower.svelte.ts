/**
 * Keeps the hall display's reading in step with the main window. The other window announces its
 * writes through the store's change events; the display also looks at the stored texts on every
 * tick, so it follows within a second even where no event arrives. While a round runs the tick
 * lands on each whole second the digits change at; otherwise it comes once a second.
 */
import type { Cancel, Clock } from '$lib/clock';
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
/** Lands a tick just after the second changes, never just before it. */
const TICK_MARGIN_MS = 2;

/** Calls `changed` with the key another page wrote (null: all of them); returns the unsubscribe. */
export type StoreEvents = (changed: (key: string | null) => void) => Cancel;

export interface HallFollowerOptions {
	clock: Clock;
	store: KeyValueStore | null;
	events: StoreEvents;
}

export class HallFollower {
	reading: HallReading = $state.raw() as HallReading;
	readonly #clock: Clock;
	readonly #store: KeyValueStore | null;
	readonly #events: StoreEvents;
	#source: HallSource;
	#texts: string;
	#cancelTick: Cancel | null = null;

	constructor({ clock, store, events }: HallFollowerOptions) {
		this.#clock = clock;
		this.#store = store;
		this.#events = events;
		this.#texts = storedTexts(store);
		this.#source = loadHallSource(store, clock.now());
		this.reading = readHall(this.#source, clock.now());
	}

	/** Starts following; the returned function stops every timer and listener. */
	start(): Cancel {
		const unsubscribe = this.#events((key) => {
			if (key === null || FOLLOWED_KEYS.includes(key)) this.#refresh();
		});
		this.#arm();
		return () => {
			unsubscribe();
			this.#cancelTick?.();
			this.#cancelTick = null;
		};
	}

	#refresh(): void {
		const now = this.#clock.now();
		const texts = storedTexts(this.#store);
		if (texts !== this.#texts) {
			this.#texts = texts;
			this.#source = loadHallSource(this.#store, now);
		}
		this.reading = readHall(this.#source, now);
		this.#arm();
	}

	#arm(): void {
		this.#cancelTick?.();
		const toChange = msToNextChange(this.#source.record, this.#clock.now());
		const wait = toChange === null ? IDLE_CHECK_MS : toChange + TICK_MARGIN_MS;
		this.#cancelTick = this.#clock.after(wait, () => {
			this.#cancelTick = null;
			this.#refresh();
		});
	}
}

/** The page's own store events: another window of the same origin wrote its storage. */
export const pageStoreEvents: StoreEvents = (changed) => {
	if (typeof window === 'undefined') return () => {};
	const onStorage = (event: StorageEvent) => changed(event.key);
	window.addEventListener('storage', onStorage);
	return () => window.removeEventListener('storage', onStorage);
};
