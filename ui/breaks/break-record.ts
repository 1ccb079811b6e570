/**
 * The break page's saved record under "quillet:break-schedule": reading it back with its repairs,
 * and writing it. Anything unreadable loads as the default, silently.
 */
import { isObject } from '$lib/guards';
import { pageStore, readStoredJson, type KeyValueStore } from '$lib/storage';
import { DEFAULT_ROUND_END, DEFAULT_ROUND_START, wholeRound } from './round-range';

export const BREAK_SCHEDULE_KEY = 'quillet:break-schedule';

/** One person on break in one round. */
export interface BreakEntry {
	readonly name: string;
	readonly round: number;
}

export interface BreakRecord {
	namesInput: string;
	roundStart: number;
	roundEnd: number;
	multiBreak: boolean;
	schedule: BreakEntry[];
}

export function defaultBreakRecord(): BreakRecord {
	return {
		namesInput: '',
		roundStart: DEFAULT_ROUND_START,
		roundEnd: DEFAULT_ROUND_END,
		multiBreak: false,
		schedule: []
	};
}

/**
 * The entries worth keeping: a non-empty name and a whole round. A round outside the current range
 * is kept (the range may widen again); a second entry for the same person in the same round could
 * only confuse the swap and is dropped.
 */
function repairSchedule(saved: unknown): BreakEntry[] {
	if (!Array.isArray(saved)) return [];
	const schedule: BreakEntry[] = [];
	const seen = new Set<string>();
	for (const entry of saved) {
		if (!isObject(entry)) continue;
		const { name, round } = entry;
		if (typeof name !== 'string' || name === '' || !Number.isInteger(round)) continue;
		const key = JSON.stringify([name, round]);
		if (seen.has(key)) continue;
		seen.add(key);
		schedule.push({ name, round: round as number });
	}
	return schedule;
}

/** The record to run with, from whatever was parsed out of the store. */
export function repairBreakRecord(saved: unknown): BreakRecord {
	const record = defaultBreakRecord();
	if (!isObject(saved)) return record;
	if (typeof saved.namesInput === 'string') record.namesInput = saved.namesInput;
	record.roundStart = wholeRound(saved.roundStart) ?? DEFAULT_ROUND_START;
	record.roundEnd = wholeRound(saved.roundEnd) ?? DEFAULT_ROUND_END;
	record.multiBreak = saved.multiBreak === true;
	record.schedule = repairSchedule(saved.schedule);
	return record;
}

/** The record as saved: exactly these five fields in this order. */
export function serialiseBreakRecord(record: BreakRecord): string {
	return JSON.stringify({
		namesInput: record.namesInput,
		roundStart: record.roundStart,
		roundEnd: record.roundEnd,
		multiBreak: record.multiBreak,
		schedule: record.schedule.map(({ name, round }) => ({ name, round }))
	});
}

/** The stored record, repaired; defaults when nothing readable is stored. */
export function loadBreakState(store: KeyValueStore | null = pageStore()): BreakRecord {
	return repairBreakRecord(readStoredJson(BREAK_SCHEDULE_KEY, store));
}
