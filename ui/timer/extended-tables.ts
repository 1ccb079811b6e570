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

/** The stored log parsed; an absent or unreadable one has no rulings. */
function parsedLog(text: string | null): unknown {
	if (text === null) return [];
	try {
		return JSON.parse(text) as unknown;
	} catch {
		return [];
	}
}

export type ComputeTables = (log: unknown, round: number) => ExtendedTable[];

/** `compute` over one parsed log, each round's list computed once and handed out again after. */
export function tablesPerRound(log: unknown, compute: ComputeTables): (round: number) => readonly ExtendedTable[] {
	const byRound = new Map<number, readonly ExtendedTable[]>();
	return (round) => {
		let tables = byRound.get(round);
		if (!tables) byRound.set(round, (tables = compute(log, round)));
		return tables;
	};
}

export class ExtendedTableFeed implements ExtendedTableSource {
	readonly #clock: Clock;
	readonly #readText: () => string | null;
	readonly #compute: ComputeTables;
	#text: string | null = null;
	/** The lists of the log as last read, by round; none before the first read. */
	#tablesOf: ((round: number) => readonly ExtendedTable[]) | null = null;

	readonly #visibility: PageVisibility;
	readonly #otherPages: StoreEvents;

	constructor(
		clock: Clock,
		readText: () => string | null,
		compute: ComputeTables,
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
		const text = this.#readText();
		if (text !== this.#text || !this.#tablesOf) {
			this.#text = text;
			this.#tablesOf = tablesPerRound(parsedLog(text), this.#compute);
		}
		return this.#tablesOf(round);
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
}

/** A source with no tables, for hosts and tests without a ruling log. */
const NO_TABLES: readonly ExtendedTable[] = [];
export const noExtendedTables: ExtendedTableSource = { tables: () => NO_TABLES, watch: () => () => {} };
