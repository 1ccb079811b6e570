/**
 * The extended tables of each round, read from the stored ruling log. Reading goes through a
 * cache of the stored text, so each firing check costs one store read per round it asks for; while
 * the log stays the same it hands out the same list for a round, by which the firing check sees
 * that nothing changed. Watchers poll the store every 3 s while the page is shown, since the ruling page writes
 * it in this same page and no storage event tells; another page's writes come as storage events.
 */
import type { Cancel, Clock } from '$lib/clock';
import { pageStoreEvents, type StoreEvents } from '$lib/store-events';
import { documentVisibility, pollWhileVisible, type PageVisibility } from '$lib/visibility';
import type { ExtendedTable } from './alerts';

export const EXTENSION_POLL_MS = 3000;

export interface ExtendedTableSource {
	/** The extended tables of `round` as the log stands now: the same list until the log changes. */
	tables(round: number): readonly ExtendedTable[];
	/** Calls `changed` within 3 s of every change of the stored log made while the page is shown, and
	 * at once when it is shown again after a change; returns the stop. */
	watch(changed: () => void): Cancel;
}

export class ExtendedTableFeed implements ExtendedTableSource {
	readonly #clock: Clock;
	readonly #readText: () => string | null;
	readonly #compute: (log: unknown, round: number) => ExtendedTable[];
	#text: string | null = null;
	#log: unknown = undefined;
	/** The lists handed out for the parsed log `#log`, by round. */
	#byRound = new Map<number, readonly ExtendedTable[]>();

	readonly #visibility: PageVisibility;
	readonly #otherPages: StoreEvents;

	constructor(
		clock: Clock,
		readText: () => string | null,
		compute: (log: unknown, round: number) => ExtendedTable[],
		visibility: PageVisibility = documentVisibility,
		otherPages: StoreEvents = pageStoreEvents
	) {
		this.#clock = clock;
		this.#readText = readText;
		this.#compute = compute;
		this.#visibility = visibility;
		this.#otherPages = otherPages;
	}

	tables(round: number): readonly ExtendedTable[] {
		const log = this.#parsed(this.#readText());
		const known = this.#byRound.get(round);
		if (known) return known;
		const tables = this.#compute(log, round);
		this.#byRound.set(round, tables);
		return tables;
	}

	watch(changed: () => void): Cancel {
		let seen = this.#readText();
		const look = () => {
			const text = this.#readText();
			if (text === seen) return;
			seen = text;
			changed();
		};
		// A hidden page writes no ruling, so the poll rests until the page is shown again.
		const stopPolling = pollWhileVisible(this.#clock, this.#visibility, EXTENSION_POLL_MS, look);
		const stopListening = this.#otherPages(look);
		return () => {
			stopPolling();
			stopListening();
		};
	}

	#parsed(text: string | null): unknown {
		if (text === this.#text && this.#log !== undefined) return this.#log;
		this.#text = text;
		this.#byRound = new Map();
		try {
			this.#log = text === null ? [] : (JSON.parse(text) as unknown);
		} catch {
			this.#log = [];
		}
		return this.#log;
	}
}

/** A source with no tables, for hosts and tests without a ruling log. */
const NO_TABLES: readonly ExtendedTable[] = [];
export const noExtendedTables: ExtendedTableSource = { tables: () => NO_TABLES, watch: () => () => {} };
