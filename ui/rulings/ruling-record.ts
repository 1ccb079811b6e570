/**
 * The ruling draft under "quillet:ruling-draft" and the ruling log under "quillet:ruling-log":
 * their shapes, reading them back with every repair, and writing them. A draft that can't be
 * read loads as the default form; a log entry that can't be read as a record is kept as it was
 * stored, so that writing the log back never drops it.
 */
import { isObject } from '$lib/guards';
import { isInstant } from '$lib/clock';
import { MAX_PLAYERS } from './ruling-choices';

export const RULING_DRAFT_KEY = 'quillet:ruling-draft';
export { RULING_LOG_KEY } from 'ui/timer/extension-board';

export type RulingMode = 'ruling' | 'memo';
export type RoundType = 'round' | 'tournament';
/** A decimal string by default, a number once typed, null while the field is empty. */
export type NumberField = string | number | null;

export interface PlayerRow {
	name: string;
	/** Empty (none chosen) or one of the penalties; kept, unused, in memo mode. */
	penalty: string;
	note: string;
}

export interface RulingDraft {
	mode: RulingMode;
	roundType: RoundType;
	round: NumberField;
	/** As typed, spaces included. */
	tableNumber: string;
	extension: NumberField;
	hasExtension: boolean;
	players: PlayerRow[];
	classification: string;
	customClassification: string;
	incident: string;
	remedy: string;
	memoText: string;
}

export interface RulingRecord {
	id: string;
	/** The draft's mode at the last save; older records may hold anything here. */
	type: string;
	/** Round prefix letter and round, e.g. "R3"; empty without a round. */
	matchType: string;
	/** The last save; null when a stored record has none. */
	timestamp: number | null;
	text: string;
	tableNumber: string;
	/** Absent in records of earlier versions: those can't be loaded back into the form. */
	draft?: RulingDraft;
}

/** One place of the stored log: what was stored there, and the record it reads as (if any). */
export interface LogEntry {
	stored: unknown;
	record: RulingRecord | null;
}

export const DEFAULT_EXTENSION = '3';

export const emptyPlayer = (): PlayerRow => ({ name: '', penalty: '', note: '' });

/** The form of a fresh start; `round` is the timer's round. */
export function defaultDraft(round: number): RulingDraft {
	return {
		mode: 'ruling',
		roundType: 'round',
		round: String(round),
		tableNumber: '',
		extension: DEFAULT_EXTENSION,
		hasExtension: false,
		players: [emptyPlayer()],
		classification: '',
		customClassification: '',
		incident: '',
		remedy: '',
		memoText: ''
	};
}

const textOr = (value: unknown, fallback: string): string => (typeof value === 'string' ? value : fallback);

const numberFieldOr = (value: unknown, fallback: NumberField): NumberField =>
	typeof value === 'string' || (typeof value === 'number' && Number.isFinite(value)) ? value : fallback;

function repairPlayer(saved: unknown): PlayerRow {
	if (!isObject(saved)) return emptyPlayer();
	return { name: textOr(saved.name, ''), penalty: textOr(saved.penalty, ''), note: textOr(saved.note, '') };
}

function repairPlayers(saved: unknown): PlayerRow[] {
	if (!Array.isArray(saved) || saved.length === 0) return [emptyPlayer()];
	return saved.slice(0, MAX_PLAYERS).map(repairPlayer);
}

/**
 * The draft to work with, from whatever was parsed out of the store. A field that is missing,
 * null or of the wrong type takes its default; the others are taken as stored.
 */
export function repairRulingDraft(saved: unknown, round: number): RulingDraft {
	const draft = defaultDraft(round);
	if (!isObject(saved)) return draft;
	return {
		mode: saved.mode === 'memo' || saved.mode === 'ruling' ? saved.mode : draft.mode,
		roundType: saved.roundType === 'tournament' || saved.roundType === 'round' ? saved.roundType : draft.roundType,
		round: numberFieldOr(saved.round, draft.round),
		tableNumber: textOr(saved.tableNumber, ''),
		extension: numberFieldOr(saved.extension, draft.extension),
		hasExtension: typeof saved.hasExtension === 'boolean' ? saved.hasExtension : false,
		players: repairPlayers(saved.players),
		classification: textOr(saved.classification, ''),
		customClassification: textOr(saved.customClassification, ''),
		incident: textOr(saved.incident, ''),
		remedy: textOr(saved.remedy, ''),
		memoText: textOr(saved.memoText, '')
	};
}

/** A plain copy with its own player rows, so that the copy and the original never share a row. */
export function copyDraft(draft: RulingDraft): RulingDraft {
	return {
		mode: draft.mode,
		roundType: draft.roundType,
		round: draft.round,
		tableNumber: draft.tableNumber,
		extension: draft.extension,
		hasExtension: draft.hasExtension,
		players: draft.players.map((player) => ({ name: player.name, penalty: player.penalty, note: player.note })),
		classification: draft.classification,
		customClassification: draft.customClassification,
		incident: draft.incident,
		remedy: draft.remedy,
		memoText: draft.memoText
	};
}

/** The draft as saved: all twelve fields in their order. */
export const serialiseDraft = (draft: RulingDraft): string => JSON.stringify(copyDraft(draft));

/**
 * The record a stored log entry reads as, or null when it isn't one: a record needs at least its
 * id and its text; every other field is repaired.
 */
export function repairRulingRecord(saved: unknown, round: number): RulingRecord | null {
	if (!isObject(saved) || typeof saved.id !== 'string' || saved.id === '' || typeof saved.text !== 'string') {
		return null;
	}
	const record: RulingRecord = {
		id: saved.id,
		type: textOr(saved.type, ''),
		matchType: textOr(saved.matchType, ''),
		// The list shows the time of every record: one no date can hold counts as none.
		timestamp: isInstant(saved.timestamp) ? saved.timestamp : null,
		text: saved.text,
		tableNumber: textOr(saved.tableNumber, '')
	};
	if (isObject(saved.draft)) record.draft = repairRecordDraft(saved.draft, round);
	return record;
}

/** An emptied number field, or a number too large to write, which the log writes back as null. */
const emptiedField = (value: unknown): boolean =>
	value === null || (typeof value === 'number' && !Number.isFinite(value));

/**
 * A record's copy of the form, repaired as a stored draft is, except that a number field emptied
 * before the save stays empty: loaded back into the form, a memo saved without a round must not
 * gain the timer's round, nor an emptied extension the default minutes.
 */
function repairRecordDraft(saved: Record<string, unknown>, round: number): RulingDraft {
	const draft = repairRulingDraft(saved, round);
	if (emptiedField(saved.round)) draft.round = null;
	if (emptiedField(saved.extension)) draft.extension = null;
	return draft;
}

/** Whether a stored log entry reads as a record; the frame counts only these. */
export const isRulingRecord = (saved: unknown): boolean => repairRulingRecord(saved, 1) !== null;

/** The record as it is written: its fields in their order, the draft copied. */
export function storedRecord(record: RulingRecord): Record<string, unknown> {
	const stored: Record<string, unknown> = {
		id: record.id,
		type: record.type,
		matchType: record.matchType,
		timestamp: record.timestamp,
		text: record.text,
		tableNumber: record.tableNumber
	};
	if (record.draft) stored.draft = copyDraft(record.draft);
	return stored;
}

export const recordEntry = (record: RulingRecord): LogEntry => ({ stored: storedRecord(record), record });

/** What was found under the log key. */
export interface LoadedLog {
	entries: LogEntry[];
	/**
	 * The stored text when part of it could not be read as records, else null: it is copied to a
	 * backup key before the log is first written over.
	 */
	unreadable: string | null;
	/** Names the unreadable part, so that the same unreadable part is backed up only once. */
	unreadableFingerprint: string;
}

/**
 * Reads a stored log text. Missing, empty, not JSON or not an array: no entries. Entries that
 * aren't records stay in the list (unshown) with the stored text set aside for a backup.
 */
export function parseRulingLog(text: string | null, round: number): LoadedLog {
	const none: LoadedLog = { entries: [], unreadable: null, unreadableFingerprint: '' };
	if (text === null || text === '') return none;
	let parsed: unknown;
	try {
		parsed = JSON.parse(text);
	} catch {
		return { ...none, unreadable: text, unreadableFingerprint: fingerprint(text) };
	}
	if (!Array.isArray(parsed)) return { ...none, unreadable: text, unreadableFingerprint: fingerprint(text) };
	const entries = parsed.map((stored: unknown) => ({ stored, record: repairRulingRecord(stored, round) }));
	const unread = entries.filter((entry) => entry.record === null).map((entry) => entry.stored);
	if (unread.length === 0) return { entries, unreadable: null, unreadableFingerprint: '' };
	return { entries, unreadable: text, unreadableFingerprint: fingerprint(JSON.stringify(unread)) };
}

export const RULING_LOG_BACKUP_PREFIX = 'quillet:ruling-log-backup-';

/** The backup key of an unreadable log: the same unreadable part always gets the same key. */
export const backupKeyFor = (loaded: LoadedLog): string => RULING_LOG_BACKUP_PREFIX + loaded.unreadableFingerprint;

/** FNV-1a over the UTF-16 code units, as 8 hex digits: a short stable name, not a security measure. */
function fingerprint(text: string): string {
	let hash = 0x811c9dc5;
	for (let i = 0; i < text.length; i++) {
		hash ^= text.charCodeAt(i);
		hash = Math.imul(hash, 0x01000193);
	}
	return (hash >>> 0).toString(16).padStart(8, '0');
}

/** The log as written: every entry, readable or not, in list order. */
export const serialiseLog = (entries: readonly LogEntry[]): string => JSON.stringify(entries.map((entry) => entry.stored));
