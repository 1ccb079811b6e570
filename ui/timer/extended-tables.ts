/**
 * The extended tables of the timer's round, read from the stored ruling log. Reading goes
 * through a cache of the stored text, so each firing check costs one store read; while the log and
 * the round stay the same it hands out the same list, by which the firing check sees that nothing
 * changed. Watchers poll the store every 3 s while the page is shown, since the ruling page writes
 * it in this same page and no storage event tells; another page's writes come as storage events.
 */
import type { Cancel, Clock } from '$lib/clock';
import { pageStoreEvents, type StoreEvents } from '$lib/store-events';
import { documentVisibility, pollWhileVisible, type PageVisibility } from '$lib/visibility';
import type { ExtendedTable } from './alerts';

export const EXTENSION_POLL_MS = 3000;

export interface ExtendedTableSource {
	/** The extended tables of `round` as the log stands now: the same list until the log or the
	 * round changes. */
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
	#last: { log: unknown; round: number; tables: readonly ExtendedTable[] } | null = null;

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
		const last = this.#last;
		if (last && last.log === log && last.round === round) return last.tables;
		const tables = this.#compute(log, round);
		this.#last = { log, round, tables };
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
