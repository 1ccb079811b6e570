import { pageStore, readStoredJson, type KeyValueStore } from '$lib/storage';
import { RULING_LOG_KEY, isRulingRecord } from 'ui/rulings/ruling-record';

export { RULING_LOG_KEY };

/**
 * How many ruling records are stored; 0 when there are none or the log can't be read. Entries
 * that aren't records are kept in the log but not shown, so they are not counted either.
 */
export function readRulingLogCount(store: KeyValueStore | null = pageStore()): number {
	const log = readStoredJson(RULING_LOG_KEY, store);
	return Array.isArray(log) ? log.filter(isRulingRecord).length : 0;
}
