/**
 * The ruling log as a CSV file for the event report: UTF-8 with a byte-order mark (spreadsheet
 * programs in Japan need it to read UTF-8), CRLF line ends and RFC 4180 quoting, one row per
 * record in log order (newest first).
 */
import { dateTime, fileStamp } from './local-time';
import { isRulingType, recordFields } from './record-fields';
import { MAX_PLAYERS } from './ruling-choices';
import type { RulingRecord } from './ruling-record';

const BOM = '\uFEFF';
const LINE_END = '\r\n';

/** A cell a spreadsheet would read as a formula starts with one of these. */
const FORMULA_START = /^[=+\-@\t\r]/;

/**
 * One cell: a formula-like text gets a leading apostrophe so that opening the file runs
 * nothing; a cell holding a comma, a quote or a line break is quoted, its quotes doubled.
 */
export function csvCell(value: string): string {
	const safe = FORMULA_START.test(value) ? `'${value}` : value;
	return /[",\r\n]/.test(safe) ? `"${safe.replaceAll('"', '""')}"` : safe;
}

/** The file's whole text, byte-order mark first, every row ended by CRLF. */
export const csvText = (rows: readonly (readonly string[])[]): string =>
	BOM + rows.map((row) => row.map(csvCell).join(',') + LINE_END).join('');

const PLAYER_NUMBERS = Array.from({ length: MAX_PLAYERS }, (_, i) => i + 1);

export const RULING_CSV_HEADER: readonly string[] = [
	'種別',
	'ラウンド',
	'卓番',
	...PLAYER_NUMBERS.flatMap((n) => [`選手${n}`, `ペナルティ${n}`, `備考${n}`]),
	'裁定分類',
	'延長(分)',
	'事象',
	'修復',
	'メモ',
	'記録日時'
];

export function rulingCsvRow(record: RulingRecord, timeZone?: string): string[] {
	const fields = recordFields(record);
	return [
		isRulingType(record) ? '裁定' : 'メモ',
		record.matchType,
		record.tableNumber,
		...PLAYER_NUMBERS.flatMap((n) => {
			const player = fields.players[n - 1];
			return player ? [player.name, player.penalty, player.note] : ['', '', ''];
		}),
		fields.category,
		fields.extension,
		fields.incident,
		fields.remedy,
		fields.memo,
		record.timestamp === null ? '' : dateTime(record.timestamp, timeZone)
	];
}

/** The file's text for these records, in the order given. */
export const rulingsCsv = (records: readonly RulingRecord[], timeZone?: string): string =>
	csvText([RULING_CSV_HEADER, ...records.map((record) => rulingCsvRow(record, timeZone))]);

/** "quillet-rulings-20260906-0905.csv", in local time. */
export const rulingsCsvFileName = (now: number, timeZone?: string): string =>
	`quillet-rulings-${fileStamp(now, timeZone)}.csv`;
