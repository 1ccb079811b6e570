import { pageStore, readStored, type KeyValueStore } from '$lib/storage';
import { RULING_LOG_KEY, isRulingRecord } from 'ui/rulings/ruling-record';

export { RULING_LOG_KEY };

// The count is read every few seconds while a long log rarely changes: the last stored text
// and its count are kept, so an unchanged log is not parsed again.
let last: { text: string; count: number } | null = null;

function countRecords(text: string): number {
	try {
		const log = JSON.parse(text) as unknown;
		return Array.isArray(log) ? log.filter(isRulingRecord).length : 0;
	} catch {
		return 0;
	}
}

/**
 * How many ruling records are stored; 0 when there are none or the log can't be read. Entries
 * that aren't records are kept in the log but not shown, so they are not counted either.
 */
export function readRulingLogCount(store: KeyValueStore | null = pageStore()): number {
	const text = readStored(RULING_LOG_KEY, store);
	if (text === null) return 0;
	if (last?.text !== text) last = { text, count: countRecords(text) };
	return last.count;
}
