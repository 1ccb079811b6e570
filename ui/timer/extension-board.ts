/**
 * The tables that play on after a round's main timer: from the saved rulings of a round that
 * granted a time extension, one entry per table with its minutes added up, and the clock time a
 * table ends. Reads only the few record fields it needs, so records of any
 * version, and anything in the log that is not a record, pass without harm.
 */
import { isObject } from '$lib/guards';
import { readStored, type KeyValueStore, pageStore } from '$lib/storage';
import type { ExtendedTable } from './alerts';

export type { ExtendedTable };

/** Where the ruling log is stored; the rulings own its records, the board only reads their extensions. */
export const RULING_LOG_KEY = 'quillet:ruling-log';

/** The fields of a stored ruling record the board reads. */
interface ExtensionFields {
	type?: unknown;
	tableNumber?: unknown;
	draft?: {
		mode?: unknown;
		roundType?: unknown;
		round?: unknown;
		tableNumber?: unknown;
		hasExtension?: unknown;
		extension?: unknown;
	} | null;
}

/** The raw stored log text; null when absent or the store can't be read. */
export function readRulingLogText(store: KeyValueStore | null = pageStore()): string | null {
	return readStored(RULING_LOG_KEY, store);
}

/** A number field as the form stores it: a JSON number, a decimal text, or null/empty for none. */
function numberField(value: unknown): number {
	if (typeof value === 'number') return value;
	if (typeof value === 'string' && value.trim() !== '') return Number(value);
	return Number.NaN;
}

/** The table and minutes of one record when it extends a table in `round`, else null. */
function extensionOf(entry: unknown, round: number): ExtendedTable | null {
	if (!isObject(entry)) return null;
	const record = entry as ExtensionFields;
	const draft = record.draft;
	if (!isObject(draft) || record.type !== 'ruling') return null;
	if (draft.roundType !== 'round' || numberField(draft.round) !== round) return null;
	const minutes = numberField(draft.extension);
	if (draft.hasExtension !== true || !Number.isFinite(minutes) || minutes <= 0) return null;
	const tableText = typeof record.tableNumber === 'string' ? record.tableNumber : draft.tableNumber;
	// One table typed with full-width digits on one ruling and ASCII on another is still one table.
	const table = typeof tableText === 'string' ? tableText.normalize('NFKC').trim() : '';
	return table === '' ? null : { table, minutes };
}

// Made on first use: the collator's language data costs the start-up script (which loads this
// module before first paint) time and memory whenever no extended table is stored.
let collateTables: ((a: string, b: string) => number) | undefined;
/** Table numbers in reading order; names the collator holds equal still get one fixed order. */
function byTableNumber(a: string, b: string): number {
	collateTables ??= new Intl.Collator('ja', { numeric: true }).compare;
	return collateTables(a, b) || (a < b ? -1 : a > b ? 1 : 0);
}

/**
 * The extended tables of round `round` ("R" rounds only) from a parsed ruling log, each table
 * once, in the order they end (fewest minutes first, then by table number).
 */
export function extendedTables(log: unknown, round: number): ExtendedTable[] {
	if (!Array.isArray(log)) return [];
	const minutesByTable = new Map<string, number>();
	for (const entry of log) {
		const extension = extensionOf(entry, round);
		if (!extension) continue;
		minutesByTable.set(extension.table, (minutesByTable.get(extension.table) ?? 0) + extension.minutes);
	}
	return [...minutesByTable]
		.map(([table, minutes]) => ({ table, minutes: Math.round(minutes * 1000) / 1000 }))
		// Less than a thousandth of a minute in all, or more than a number holds, extends nothing.
		.filter(({ minutes }) => minutes > 0 && Number.isFinite(minutes))
		.sort((a, b) => a.minutes - b.minutes || byTableNumber(a.table, b.table));
}

