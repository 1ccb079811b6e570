import { describe, expect, it } from 'vitest';
import { csvCell, rulingCsvRow, rulingsCsv, rulingsCsvFileName, RULING_CSV_HEADER } from './csv';
import { draftOf, player, recordOf, validMemo, validRuling } from './fixtures';
import type { RulingRecord } from './ruling-record';
import { composeRulingText, matchTypeOf } from './ruling-text';

const TOKYO = 'Asia/Tokyo';
// 2026-09-06 09:05 in Tokyo, 00:05 UTC.
const AT = Date.UTC(2026, 8, 6, 0, 5);

/** A record as the program saves it from a draft. */
const saved = (draft = validRuling(), fields: Partial<RulingRecord> = {}): RulingRecord =>
	recordOf({
		type: draft.mode,
		matchType: matchTypeOf(draft),
		text: composeRulingText(draft),
		tableNumber: draft.tableNumber.trim(),
		draft,
		...fields
	});

/** The row as header → cell, leaving out empty cells. */
function rowOf(record: RulingRecord): Record<string, string> {
	const row = rulingCsvRow(record, TOKYO);
	return Object.fromEntries(RULING_CSV_HEADER.map((name, i) => [name, row[i] ?? '']).filter(([, cell]) => cell !== ''));
}

describe('csvCell', () => {
	it.each([
		{ value: 'plain', cell: 'plain' },
		{ value: '', cell: '' },
		{ value: 'a,b', cell: '"a,b"' },
		{ value: 'say "hi"', cell: '"say ""hi"""' },
		{ value: '一行目\n二行目', cell: '"一行目\n二行目"' },
		{ value: 'cr\r\nlf', cell: '"cr\r\nlf"' },
		{ value: '=SUM(A1:A2)', cell: "'=SUM(A1:A2)" },
		{ value: '+81', cell: "'+81" },
		{ value: '-1', cell: "'-1" },
		{ value: '@cmd', cell: "'@cmd" },
		{ value: '\tx', cell: "'\tx" },
		{ value: '\rx', cell: '"\'\rx"' },
		{ value: '=HYPERLINK("http://x","y")', cell: '"\'=HYPERLINK(""http://x"",""y"")"' },
		{ value: 'a=b', cell: 'a=b' }
	])('$value', ({ value, cell }) => {
		expect(csvCell(value)).toBe(cell);
	});
});

describe('rulingsCsv', () => {
	it('writes the byte-order mark, the header and CRLF-ended rows in the order given', () => {
		const newer = saved(validMemo({ tableNumber: '5' }), { id: 'b', timestamp: AT + 60_000 });
		const older = saved(validRuling(), { id: 'a', timestamp: AT });
		const text = rulingsCsv([newer, older], TOKYO);
		expect(text.startsWith('\uFEFF種別,ラウンド,卓番,選手1,ペナルティ1,備考1,選手2,')).toBe(true);
		const lines = text.slice(1).split('\r\n');
		expect(lines).toHaveLength(4);
		expect(lines[3]).toBe('');
		expect(lines[0]?.split(',')).toHaveLength(21);
		expect(lines[1]).toBe('メモ,,5,,,,,,,,,,,,,,,,,デッキ確認済み,2026-09-06 09:06');
		expect(lines[2]).toBe('裁定,R3,12,A,警告,,,,,,,,,,,1-5 処理忘れ,,,,,2026-09-06 09:05');
		expect(new TextEncoder().encode(text).slice(0, 3)).toEqual(new Uint8Array([0xef, 0xbb, 0xbf]));
	});

	it('keeps a line break inside a field within its quotes', () => {
		const record = saved(validRuling({ incident: '山札を崩した\n戻した', remedy: 'a,"b"' }));
		const text = rulingsCsv([record], TOKYO);
		expect(text).toContain(',"山札を崩した\n戻した","a,""b""",,2026-09-06 09:05\r\n');
	});

	it('writes only a header for an empty log', () => {
		expect(rulingsCsv([], TOKYO)).toBe(`\uFEFF${RULING_CSV_HEADER.join(',')}\r\n`);
	});
});

describe('the row of a record', () => {
	it.each([
		{
			name: 'a full ruling',
			record: saved(
				draftOf({
					round: 3,
					tableNumber: ' 12 ',
					hasExtension: true,
					extension: 3,
					players: [player('A', '警告', '見逃し'), player('', '敗北'), player(' ', ''), player('C', '', ' id ')],
					classification: 'その他',
					customClassification: ' 汚れ ',
					incident: ' 事象 ',
					remedy: ''
				})
			),
			row: {
				種別: '裁定',
				ラウンド: 'R3',
				卓番: '12',
				選手1: 'A',
				ペナルティ1: '警告',
				備考1: '見逃し',
				ペナルティ2: '敗北',
				選手3: 'C',
				備考3: 'id',
				裁定分類: '汚れ',
				'延長(分)': '3',
				事象: '事象',
				記録日時: '2026-09-06 09:05'
			}
		},
		{
			name: 'a ruling whose extension is on with 0 minutes',
			record: saved(validRuling({ hasExtension: true, extension: '0' })),
			row: { 種別: '裁定', ラウンド: 'R3', 卓番: '12', 選手1: 'A', ペナルティ1: '警告', 裁定分類: '1-5 処理忘れ', 記録日時: '2026-09-06 09:05' }
		},
		{
			name: 'a memo leaves out penalties kept from ruling mode',
			record: saved(
				validMemo({ round: 2, roundType: 'tournament', players: [player('A', '警告', '先攻'), player('', '', 'x'), player('B')] })
			),
			row: { 種別: 'メモ', ラウンド: 'T2', 卓番: '5', 選手1: 'A', 備考1: '先攻', 選手2: 'B', メモ: 'デッキ確認済み', 記録日時: '2026-09-06 09:05' }
		},
		{
			name: 'a ruling of an earlier version, read from its text',
			record: recordOf({
				text: 'R3｜卓番: 12｜延長 +5分\n\nA選手 見逃し 警告 ｜（名前なし）選手 敗北 ｜B選手\n\n裁定分類：1-5 処理忘れ\n\n事象：山札を\n\n崩した\n\n修復：後ほど記入'
			}),
			row: {
				種別: '裁定',
				ラウンド: 'R3',
				卓番: '12',
				選手1: 'A',
				ペナルティ1: '警告',
				備考1: '見逃し',
				ペナルティ2: '敗北',
				選手3: 'B',
				裁定分類: '1-5 処理忘れ',
				'延長(分)': '5',
				事象: '山札を\n\n崩した',
				記録日時: '2026-09-06 09:05'
			}
		},
		{
			name: 'a ruling of an earlier version without players or category',
			record: recordOf({ matchType: '', tableNumber: '', timestamp: null, text: '卓番: 4｜延長なし\n\n事象：後ほど記入\n\n修復：戻した' }),
			row: { 種別: '裁定', 修復: '戻した' }
		},
		{
			name: 'a memo of an earlier version: everything after its heading is the memo',
			record: recordOf({ type: 'memo', matchType: 'R1', text: 'R1｜卓番: 12\n\nA 先攻\n\n観察した' }),
			row: { 種別: 'メモ', ラウンド: 'R1', 卓番: '12', メモ: 'A 先攻\n\n観察した', 記録日時: '2026-09-06 09:05' }
		},
		{
			name: 'a record of an unknown type counts as a memo',
			record: recordOf({ type: 'note', text: 'ただのメモ' }),
			row: { 種別: 'メモ', ラウンド: 'R3', 卓番: '12', メモ: 'ただのメモ', 記録日時: '2026-09-06 09:05' }
		}
	])('$name', ({ record, row }) => {
		expect(rowOf(record)).toEqual(row);
	});

	it('guards formula-like names in the written file', () => {
		const record = saved(validRuling({ players: [player('=1+1', '警告', '@x')] }));
		expect(rulingsCsv([record], TOKYO)).toContain(",'=1+1,警告,'@x,");
	});
});

describe('rulingsCsvFileName', () => {
	it.each([
		{ zone: TOKYO, name: 'quillet-rulings-20260906-0905.csv' },
		{ zone: 'UTC', name: 'quillet-rulings-20260906-0005.csv' },
		{ zone: 'America/Los_Angeles', name: 'quillet-rulings-20260905-1705.csv' }
	])('uses local time in $zone', ({ zone, name }) => {
		expect(rulingsCsvFileName(AT, zone)).toBe(name);
	});

	it('writes midnight as 00', () => {
		expect(rulingsCsvFileName(Date.UTC(2026, 0, 1, 15, 0), TOKYO)).toBe('quillet-rulings-20260102-0000.csv');
	});
});
