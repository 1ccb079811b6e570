/**
 * One day of the event as one file a spreadsheet opens: the rounds, their events, then the rulings
 * and memos of that day, in the ruling export's form (UTF-8 with a byte-order mark, CRLF, quoted
 * fields, formula-looking cells neutralised), the three tables apart by an empty row.
 */
import { RULING_CSV_HEADER, csvText, rulingCsvRow } from 'ui/rulings/csv';
import { localTime } from 'ui/rulings/local-time';
import type { RulingRecord } from 'ui/rulings/ruling-record';
import type { RoundEntry } from './history-record';
import { eventText, historyDays, lengthText, localDay, type RoundSummary } from './round-summary';

export const ROUND_HEADER: readonly string[] = ['ラウンド', '制限時間', '開始', '終了', '長さ', '時間切れ', '超過', '延長卓'];
export const EVENT_HEADER: readonly string[] = ['ラウンド', '時刻', '出来事'];

/** "2026-09-06 09:05:07" in local time. */
export function reportTime(ms: number, timeZone?: string): string {
	const time = localTime(ms, timeZone);
	return `${time.year}-${time.month}-${time.day} ${time.hour}:${time.minute}:${time.second}`;
}

const optional = (value: number | null, show: (value: number) => string) => (value === null ? '' : show(value));

/** "12 (+1分), 15 (+2分)" */
export const tablesText = (entry: RoundEntry): string => entry.tables.map((t) => `${t.table} (+${t.minutes}分)`).join(', ');

function roundRow(summary: RoundSummary, timeZone?: string): string[] {
	const { entry } = summary;
	const time = (ms: number) => reportTime(ms, timeZone);
	return [
		`R${entry.round}`,
		lengthText(entry.limitSeconds),
		time(summary.startedAt),
		optional(summary.endedAt, time),
		optional(summary.lengthSeconds, lengthText),
		optional(summary.zeroAt, time),
		optional(summary.overtimeSeconds, lengthText),
		tablesText(entry)
	];
}

/** The rounds of `day` ("2026-09-06") in the order they ran. */
export function roundsOfDay(entries: readonly RoundEntry[], day: string, timeZone?: string): RoundSummary[] {
	return (historyDays(entries, timeZone).find((d) => d.day === day)?.rounds ?? []).slice().reverse();
}

/** The file's text for `day`: rounds oldest first, their events, then that day's rulings and memos, oldest first. */
export function eventReportCsv(
	entries: readonly RoundEntry[],
	rulings: readonly RulingRecord[],
	day: string,
	timeZone?: string
): string {
	const rounds = roundsOfDay(entries, day, timeZone);
	const events = rounds.flatMap(({ entry }) => entry.events.map((e) => [`R${entry.round}`, reportTime(e.at, timeZone), eventText(e)]));
	const dayRulings = rulings
		.filter((r) => r.timestamp !== null && localDay(r.timestamp, timeZone) === day)
		.sort((a, b) => (a.timestamp ?? 0) - (b.timestamp ?? 0));
	return csvText([
		ROUND_HEADER,
		...rounds.map((summary) => roundRow(summary, timeZone)),
		[],
		EVENT_HEADER,
		...events,
		[],
		RULING_CSV_HEADER,
		...dayRulings.map((record) => rulingCsvRow(record, timeZone))
	]);
}

/** "quillet-event-20260906.csv" */
export const eventReportFileName = (day: string): string => `quillet-event-${day.replaceAll('-', '')}.csv`;
