/**
 * The round history of the run: loaded once, fed by the timer store's changes (never by polling),
 * saved after every change. It only reads the timer; nothing here changes what the timer stores,
 * and a failure here never reaches the timer (the store catches its listeners' errors).
 */
import { systemClock, type Clock, type Cancel } from '$lib/clock';
import { pageStore, readStored, writeStored, type KeyValueStore } from '$lib/storage';
import {
	ROUND_HISTORY_BACKUP_KEY,
	ROUND_HISTORY_KEY,
	boundHistory,
	loadHistory,
	serialiseHistory,
	type RoundEntry
} from './history-record';
import { closeStaleRuns, lastKnown, recordTransition, type TablesOfRun, type TimerView } from './transitions';

/** What the history reads of the timer store. */
export interface FollowedTimer {
	readonly running: boolean;
	readonly round: number;
	readonly baseSeconds: number;
	readonly roundStartedAt: number | null;
	readonly mainEndedAt: number | null;
	subscribe(changed: () => void): () => void;
}

export interface RoundHistoryOptions {
	clock?: Clock;
	/** The key-value store; null where there is none. */
	store?: KeyValueStore | null;
}

const viewOf = (timer: FollowedTimer): TimerView => ({
	token: timer.roundStartedAt,
	running: timer.running,
	round: timer.round,
	baseSeconds: timer.baseSeconds,
	endedAt: timer.mainEndedAt
});

export class RoundHistory {
	#entries: readonly RoundEntry[] = $state.raw([]);
	readonly #clock: Clock;
	readonly #store: KeyValueStore | null;
	/** The stored text could not be read whole and has not been kept aside yet. */
	#damagedText: string | null = null;

	constructor({ clock = systemClock, store = pageStore() }: RoundHistoryOptions = {}) {
		this.#clock = clock;
		this.#store = store;
		const text = readStored(ROUND_HISTORY_KEY, store);
		const loaded = loadHistory(text, clock.now());
		this.#entries = loaded.entries;
		if (loaded.damaged) this.#damagedText = text;
	}

	/** Newest first. */
	get entries(): readonly RoundEntry[] {
		return this.#entries;
	}

	/**
	 * Follows the timer from now on: first records what happened since the history last saw it
	 * (a reset or the main timer's zero while the program was closed), then each change.
	 */
	follow(timer: FollowedTimer, tablesOf: TablesOfRun): Cancel {
		let known = lastKnown(this.#entries, timer.roundStartedAt, viewOf(timer));
		const look = () => {
			const now = viewOf(timer);
			this.#set(recordTransition(this.#entries, known, now, this.#clock.now(), tablesOf));
			known = now;
		};
		this.#set(closeStaleRuns(this.#entries, timer.roundStartedAt, this.#clock.now()));
		look();
		return timer.subscribe(look);
	}

	clear(): void {
		this.#set([]);
	}

	#set(entries: RoundEntry[]): void {
		const bounded = boundHistory(entries, this.#clock.now());
		const before = this.#entries;
		// A change of the timer touches one or two rounds: only those are compared by content.
		const same = (entry: RoundEntry, i: number) => entry === before[i] || JSON.stringify(entry) === JSON.stringify(before[i]);
		if (bounded.length === before.length && bounded.every(same)) return;
		this.#entries = bounded;
		this.#save();
	}

	#save(): void {
		if (this.#damagedText !== null) {
			// What could not be read is kept once before the first write over it.
			if (readStored(ROUND_HISTORY_BACKUP_KEY, this.#store) === null) {
				if (!writeStored(ROUND_HISTORY_BACKUP_KEY, this.#damagedText, this.#store)) return;
			}
			this.#damagedText = null;
		}
		writeStored(ROUND_HISTORY_KEY, serialiseHistory(this.#entries), this.#store);
	}
}

let shared: RoundHistory | undefined;

/** The run's one history, loaded on first use. */
export function roundHistory(): RoundHistory {
	shared ??= new RoundHistory();
	return shared;
}
