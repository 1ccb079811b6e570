/**
 * The operations on the ruling log and its storage: saving a draft as a new record or over the
 * record being edited, deleting, and reading and writing the draft and the log. A log that could
 * not be read whole is copied to a backup key before it is first written over.
 */
import { readStored, readStoredJson, writeStored, type KeyValueStore } from '$lib/storage';
import { repairTimerRecord, TIMER_STATE_KEY } from 'ui/timer/timer-record';
import { newRecordId } from './record-id';
import {
	RULING_DRAFT_KEY,
	RULING_LOG_KEY,
	backupKeyFor,
	copyDraft,
	parseRulingLog,
	recordEntry,
	repairRulingDraft,
	serialiseDraft,
	serialiseLog,
	type LoadedLog,
	type LogEntry,
	type RulingDraft,
	type RulingRecord
} from './ruling-record';
import { composeRulingText, matchTypeOf, trimmed } from './ruling-text';

/** The round of the stored timer, read afresh: 1 when the timer has never been used. */
export const storedTimerRound = (store: KeyValueStore | null): number =>
	repairTimerRecord(readStoredJson(TIMER_STATE_KEY, store), 0).round;

export const loadRulingDraft = (store: KeyValueStore | null): RulingDraft =>
	repairRulingDraft(readStoredJson(RULING_DRAFT_KEY, store), storedTimerRound(store));

export const saveRulingDraft = (draft: RulingDraft, store: KeyValueStore | null): boolean =>
	writeStored(RULING_DRAFT_KEY, serialiseDraft(draft), store);

export const loadRulingLog = (store: KeyValueStore | null): LoadedLog =>
	parseRulingLog(readStored(RULING_LOG_KEY, store), storedTimerRound(store));

/**
 * Writes the whole log. When what was loaded could not be read whole, the stored text goes to its
 * backup key first (once: a backup that is already there is kept); if that copy can't be made,
 * the log is not written over. Returns whether the log was written.
 */
export function saveRulingLog(entries: readonly LogEntry[], loaded: LoadedLog, store: KeyValueStore | null): boolean {
	if (loaded.unreadable !== null) {
		const key = backupKeyFor(loaded);
		const kept = readStored(key, store) !== null || writeStored(key, loaded.unreadable, store);
		if (!kept) {
			console.error('[rulings] could not back up the unreadable log; it is left as it was');
			return false;
		}
	}
	return writeStored(RULING_LOG_KEY, serialiseLog(entries), store);
}

export const readableRecords = (entries: readonly LogEntry[]): RulingRecord[] =>
	entries.flatMap((entry) => (entry.record ? [entry.record] : []));

export const findRecord = (entries: readonly LogEntry[], id: string): RulingRecord | undefined =>
	entries.find((entry) => entry.record?.id === id)?.record ?? undefined;

export interface SaveOptions {
	now: number;
	newId?: () => string;
}

export interface SavedRuling {
	entries: LogEntry[];
	id: string;
}

/**
 * The log with the draft saved: over the record with the editing id, in place, or as a new record
 * at the front. When the record being edited is gone, the draft is saved as a new record rather
 * than dropped. Call only with a draft that validates.
 */
export function saveRuling(
	entries: readonly LogEntry[],
	draft: RulingDraft,
	editingId: string | null,
	{ now, newId = () => newRecordId() }: SaveOptions
): SavedRuling {
	const saved = {
		type: draft.mode,
		matchType: matchTypeOf(draft),
		timestamp: now,
		text: composeRulingText(draft),
		tableNumber: trimmed(draft.tableNumber),
		draft: copyDraft(draft)
	};
	const at = editingId === null ? -1 : entries.findIndex((entry) => entry.record?.id === editingId);
	if (at >= 0 && editingId !== null) {
		const updated = [...entries];
		updated[at] = recordEntry({ id: editingId, ...saved });
		return { entries: updated, id: editingId };
	}
	const id = newId();
	return { entries: [recordEntry({ id, ...saved }), ...entries], id };
}

/** The log without the record of that id; entries that aren't records stay. */
export const deleteRulingRecord = (entries: readonly LogEntry[], id: string): LogEntry[] =>
	entries.filter((entry) => entry.record?.id !== id);
