/**
 * What the history page and the event report show of a round: when it started and ended, how long
 * it ran, when time was called and how long the room played on, grouped by the day it started.
 */
import { twoDigits } from '$lib/time-text';
import { localTime } from 'ui/rulings/local-time';
import type { HistoryEvent, RoundEntry } from './history-record';

export interface RoundSummary {
	entry: RoundEntry;
	startedAt: number;
	/** The last stop before the reset, or the reset while it ran; null while the round goes on. */
	endedAt: number | null;
	/** Seconds from start to end. */
	lengthSeconds: number | null;
	/** When the main timer reached zero. */
	zeroAt: number | null;
	/** Seconds played on past zero until the end. */
	overtimeSeconds: number | null;
}

export interface HistoryDay {
	/** "2026-09-06", the local date the rounds started on. */
	day: string;
	/** Newest first. */
	rounds: RoundSummary[];
}

function endOf(events: readonly HistoryEvent[]): number | null {
	const resetAt = events.findIndex((e) => e.kind === 'reset');
	if (resetAt < 0) return null;
	const lastPlay = events.slice(0, resetAt).findLast((e) => e.kind === 'start' || e.kind === 'resume' || e.kind === 'stop');
	return lastPlay?.kind === 'stop' ? lastPlay.at : events[resetAt]!.at;
}

const seconds = (ms: number) => Math.max(0, Math.round(ms / 1000));

export function summarise(entry: RoundEntry): RoundSummary {
	const endedAt = endOf(entry.events);
	const zeroAt = entry.events.find((e) => e.kind === 'zero')?.at ?? null;
	return {
		entry,
		startedAt: entry.token,
		endedAt,
		lengthSeconds: endedAt === null ? null : seconds(endedAt - entry.token),
		zeroAt,
		overtimeSeconds: endedAt === null || zeroAt === null ? null : seconds(endedAt - zeroAt)
	};
}

/** "2026-09-06" in local time. */
export function localDay(ms: number, timeZone?: string): string {
	const time = localTime(ms, timeZone);
	return `${time.year}-${time.month}-${time.day}`;
}

/** The rounds by the day they started, newest day first, each day's rounds newest first. */
export function historyDays(entries: readonly RoundEntry[], timeZone?: string): HistoryDay[] {
	const days = new Map<string, RoundSummary[]>();
	for (const entry of [...entries].sort((a, b) => b.token - a.token)) {
		const day = localDay(entry.token, timeZone);
		days.set(day, [...(days.get(day) ?? []), summarise(entry)]);
	}
	return [...days].map(([day, rounds]) => ({ day, rounds }));
}

/** "53分10秒": a length a spreadsheet keeps as text, not as a time of day. */
export function lengthText(totalSeconds: number): string {
	const minutes = Math.floor(totalSeconds / 60);
	const rest = totalSeconds % 60;
	return `${minutes}分${twoDigits(rest)}秒`;
}

export function eventText(event: HistoryEvent): string {
	switch (event.kind) {
		case 'start':
			return '開始';
		case 'stop':
			return '停止';
		case 'resume':
			return '再開';
		case 'reset':
			return 'リセット';
		case 'zero':
			return '時間切れ';
		case 'limit':
			return `制限時間を${lengthText(event.seconds ?? 0)}に変更`;
	}
}
