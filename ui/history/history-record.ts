/**
 * The round history under "quillet:round-history": one entry per round the timer ran, with each
 * start, stop, resume, reset and change of limit at its wall-clock time, when the main timer
 * reached zero, and the tables that played on. Loading keeps whatever of a damaged record can be
 * read; the history is bounded by age and count so a year of weekly events stays small.
 */
import { isInstant } from '$lib/clock';
import { isObject } from '$lib/guards';

export const ROUND_HISTORY_KEY = 'quillet:round-history';
/** Where a history that could not be read whole is kept before it is first written over. */
export const ROUND_HISTORY_BACKUP_KEY = 'quillet:round-history-backup';

/** Rounds are kept for this long after their start… */
export const HISTORY_KEPT_MS = 400 * 24 * 60 * 60 * 1000;
/** …and at most this many, newest first: a year of weekly events of eight rounds is about 420. */
export const MAX_HISTORY_ROUNDS = 600;
/** Events of one round beyond this are dropped: a round is not stopped a hundred times. */
export const MAX_ROUND_EVENTS = 200;

export const HISTORY_EVENT_KINDS = ['start', 'stop', 'resume', 'reset', 'zero', 'limit'] as const;
export type HistoryEventKind = (typeof HISTORY_EVENT_KINDS)[number];

export interface HistoryEvent {
	kind: HistoryEventKind;
	at: number;
	/** The new limit, for a change of limit. */
	seconds?: number;
}

export interface HistoryTable {
	table: string;
	minutes: number;
	endsAt: number | null;
}

export interface RoundEntry {
	/** The round's first start, which ties the entry to the timer's run. */
	token: number;
	round: number;
	/** The limit the round ran with last. */
	limitSeconds: number;
	/** In the order they happened. */
	events: HistoryEvent[];
	/** The tables that played on past the main timer's end, as last seen. */
	tables: HistoryTable[];
}

const isCount = (value: unknown, min: number): value is number =>
	typeof value === 'number' && Number.isInteger(value) && value >= min;

function repairEvent(saved: unknown): HistoryEvent | null {
	if (!isObject(saved) || !isInstant(saved.at)) return null;
	const kind = HISTORY_EVENT_KINDS.find((k) => k === saved.kind);
	if (!kind) return null;
	if (kind !== 'limit') return { kind, at: saved.at };
	return isCount(saved.seconds, 0) ? { kind, at: saved.at, seconds: saved.seconds } : null;
}

function repairTable(saved: unknown): HistoryTable | null {
	if (!isObject(saved) || typeof saved.table !== 'string' || saved.table === '') return null;
	if (typeof saved.minutes !== 'number' || !(saved.minutes > 0) || !Number.isFinite(saved.minutes)) return null;
	return { table: saved.table, minutes: saved.minutes, endsAt: isInstant(saved.endsAt) ? saved.endsAt : null };
}

const present = <T>(value: T | null): value is T => value !== null;

function repairEntry(saved: unknown): RoundEntry | null {
	if (!isObject(saved) || !isInstant(saved.token) || !isCount(saved.round, 1) || !isCount(saved.limitSeconds, 0)) return null;
	const events = Array.isArray(saved.events) ? saved.events.map(repairEvent).filter(present) : [];
	const tables = Array.isArray(saved.tables) ? saved.tables.map(repairTable).filter(present) : [];
	return {
		token: saved.token,
		round: saved.round,
		limitSeconds: saved.limitSeconds,
		events: events.sort((a, b) => a.at - b.at).slice(0, MAX_ROUND_EVENTS),
		tables
	};
}

/** Newest first, one per run, none older than the kept time before `now`, at most the kept count. */
export function boundHistory(entries: readonly RoundEntry[], now: number): RoundEntry[] {
	const kept: RoundEntry[] = [];
	for (const entry of [...entries].sort((a, b) => b.token - a.token)) {
		if (entry.token < now - HISTORY_KEPT_MS || kept.some((k) => k.token === entry.token)) continue;
		kept.push(entry);
		if (kept.length === MAX_HISTORY_ROUNDS) break;
	}
	return kept;
}

export interface LoadedHistory {
	entries: RoundEntry[];
	/** The stored text could not be read whole: it is to be kept aside before it is written over. */
	damaged: boolean;
}

export function serialiseHistory(entries: readonly RoundEntry[]): string {
	return JSON.stringify({ version: 1, rounds: entries });
}

/** The history to run with, from the stored text; anything unreadable is dropped. */
export function loadHistory(text: string | null, now: number): LoadedHistory {
	if (text === null) return { entries: [], damaged: false };
	let saved: unknown;
	try {
		saved = JSON.parse(text);
	} catch {
		return { entries: [], damaged: true };
	}
	const rounds: unknown = isObject(saved) ? saved.rounds : undefined;
	if (!Array.isArray(rounds)) return { entries: [], damaged: true };
	const repaired = rounds.map(repairEntry);
	// Rounds that only aged out are no damage; a round or a part of one that could not be read is.
	const damaged = repaired.some((entry, i) => entry === null || JSON.stringify(entry) !== JSON.stringify(rounds[i]));
	return { entries: boundHistory(repaired.filter(present), now), damaged };
}
