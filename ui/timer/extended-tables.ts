/**
 * The extended tables of the timer's round, read from the stored ruling log. Reading goes
 * through a cache of the stored text, so the once-a-second firing check costs one store read;
 * watchers poll the store every 3 s, since the ruling page writes it in this same page and no
 * storage event tells.
 */
import type { Cancel, Clock } from '$lib/clock';
import type { ExtendedTable } from './alerts';

export const EXTENSION_POLL_MS = 3000;

export interface ExtendedTableSource {
	/** The extended tables of `round` as the log stands now. */
	tables(round: number): ExtendedTable[];
	/** Calls `changed` within 3 s of every change of the stored log; returns the stop. */
	watch(changed: () => void): Cancel;
}

export class ExtendedTableFeed implements ExtendedTableSource {
	readonly #clock: Clock;
	readonly #readText: () => string | null;
	readonly #compute: (log: unknown, round: number) => ExtendedTable[];
	#text: string | null = null;
	#log: unknown = undefined;

	constructor(clock: Clock, readText: () => string | null, compute: (log: unknown, round: number) => ExtendedTable[]) {
		this.#clock = clock;
		this.#readText = readText;
		this.#compute = compute;
	}

	tables(round: number): ExtendedTable[] {
		return this.#compute(this.#parsed(this.#readText()), round);
	}

	watch(changed: () => void): Cancel {
		let seen = this.#readText();
		return this.#clock.every(EXTENSION_POLL_MS, () => {
			const text = this.#readText();
			if (text === seen) return;
			seen = text;
			changed();
		});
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
export const noExtendedTables: ExtendedTableSource = { tables: () => [], watch: () => () => {} };
