import { describe, expect, it } from 'vitest';
import { draftOf, player, recordOf, validMemo, validRuling } from './fixtures';
import { composeRulingText, summarizeRulingRecord, validateRuling } from './ruling-text';

describe('composeRulingText', () => {
	it.each([
		{
			name: 'the nine-line ruling',
			draft: draftOf({
				round: 3,
				tableNumber: '12',
				hasExtension: true,
				extension: 3,
				players: [player('A', '警告', '見逃し'), player('', '敗北')],
				classification: '1-5 処理忘れ'
			}),
			lines: [
				'R3｜卓番: 12｜延長 +3分',
				'',
				'A選手 見逃し 警告 ｜（名前なし）選手 敗北',
				'',
				'裁定分類：1-5 処理忘れ',
				'',
				'事象：後ほど記入',
				'',
				'修復：後ほど記入'
			]
		},
		{
			name: 'a tournament memo',
			draft: draftOf({
				mode: 'memo',
				roundType: 'tournament',
				round: '2',
				tableNumber: '5',
				players: [player('A', '', '先攻'), player('B')],
				memoText: '一行目\n二行目'
			}),
			lines: ['T2｜卓番: 5', '', 'A 先攻 ｜B', '', '一行目', '二行目']
		},
		{
			name: 'an extension switched on with 0 minutes',
			draft: validRuling({ hasExtension: true, extension: 0, players: [], classification: '' }),
			lines: ['R3｜卓番: 12', '', '事象：後ほど記入', '', '修復：後ほど記入']
		},
		{
			name: 'an extension switched on and emptied',
			draft: validRuling({ hasExtension: true, extension: null, players: [], classification: '' }),
			lines: ['R3｜卓番: 12', '', '事象：後ほど記入', '', '修復：後ほど記入']
		},
		{
			name: '"その他" with spaces around its words, and a table number with a trailing space',
			draft: validRuling({
				round: null,
				tableNumber: '12 ',
				extension: '1.5',
				hasExtension: true,
				players: [player('  ', ''), player('', ''), player('B', '', '備考')],
				classification: 'その他',
				customClassification: '\u3000 カードの汚れ ',
				incident: ' 山札を崩した\n',
				remedy: '\u3000戻した'
			}),
			lines: [
				'卓番: 12 ｜延長 +1.5分',
				'',
				'  選手 ｜B選手 備考',
				'',
				'裁定分類：カードの汚れ',
				'',
				'事象：山札を崩した',
				'',
				'修復：戻した'
			]
		},
		{
			name: 'a memo without round, table or named players',
			draft: draftOf({ mode: 'memo', round: 0, players: [player(' ', '', '無視')], memoText: ' メモだけ ' }),
			lines: ['メモだけ']
		},
		{
			name: 'a memo with trimmed names and notes',
			draft: validMemo({ round: 4, tableNumber: '7', players: [player(' A ', '警告', ' 先攻 '), player('B', '', ' ')] }),
			lines: ['R4｜卓番: 7', '', 'A 先攻 ｜B', '', 'デッキ確認済み']
		}
	])('$name', ({ draft, lines }) => {
		expect(composeRulingText(draft).split('\n')).toEqual(lines);
	});
});

describe('summarizeRulingRecord', () => {
	it.each([
		{
			name: 'named players: penalty before note, joined by an ASCII bar',
			record: recordOf({ draft: draftOf({ players: [player(' A ', '警告', ' 見逃し '), player('', '敗北'), player('B')] }) }),
			summary: 'A 警告 見逃し | B'
		},
		{
			name: 'a memo keeps a penalty chosen before the switch',
			record: recordOf({ draft: validMemo({ players: [player('A', '警告')] }) }),
			summary: 'A 警告'
		},
		{
			name: 'no named player: the last meaningful line of the text',
			record: recordOf({ draft: validMemo({ players: [player(' ')] }), text: 'R1｜卓番: 5\n\nR1の件\nデッキ確認済み\n' }),
			summary: 'デッキ確認済み'
		},
		{
			name: 'only a line that begins with R and a digit',
			record: recordOf({ text: 'R1の件' }),
			summary: ''
		},
		{
			name: 'lines that begin with 卓番 or T and a digit are skipped',
			record: recordOf({ text: '観察\n卓番メモ\nT2 も' }),
			summary: '観察'
		},
		{
			name: 'a long line is cut to 40 code units',
			record: recordOf({ text: `卓番: 1\n\n${'あ'.repeat(41)}` }),
			summary: `${'あ'.repeat(40)}…`
		},
		{
			name: 'a line of exactly 40 stays whole',
			record: recordOf({ text: 'x'.repeat(40) }),
			summary: 'x'.repeat(40)
		},
		{
			name: 'a record of an earlier version uses its text',
			record: recordOf({ text: 'R3｜卓番: 12｜延長なし\n\nA選手 警告\n\n事象：後ほど記入\n\n修復：盤面を戻した' }),
			summary: '修復：盤面を戻した'
		}
	])('$name', ({ record, summary }) => {
		expect(summarizeRulingRecord(record)).toBe(summary);
	});
});

describe('validateRuling', () => {
	// Each case breaks the first rule it names and every later one, so only the order picks the message.
	it.each([
		{
			name: 'ruling: round first',
			draft: draftOf({ round: '', tableNumber: ' ', players: [player('A')], classification: '' }),
			message: 'ラウンドを入力してください'
		},
		{ name: 'ruling: round null', draft: validRuling({ round: null }), message: 'ラウンドを入力してください' },
		{ name: 'ruling: round 0', draft: validRuling({ round: 0 }), message: 'ラウンドを入力してください' },
		{
			name: 'ruling: then the table (full-width spaces and line breaks are blank)',
			draft: validRuling({ tableNumber: '\u3000\n', players: [player('A')], classification: '' }),
			message: '卓番を入力してください'
		},
		{
			name: 'ruling: then a player with name and penalty',
			draft: validRuling({ players: [player('A'), player(' ', '警告')], classification: 'その他' }),
			message: '選手名とペナルティを入力してください'
		},
		{
			name: 'ruling: a second row with name and penalty passes the player rule',
			draft: validRuling({ players: [player('A'), player('B', '敗北')], classification: '' }),
			message: '分類を選択してください'
		},
		{
			name: 'ruling: then the words of "その他"',
			draft: validRuling({ classification: 'その他', customClassification: '\u3000 ' }),
			message: 'その他の内容を入力してください'
		},
		{ name: 'ruling: complete', draft: validRuling(), message: '' },
		{
			name: 'ruling: "その他" with words',
			draft: validRuling({ classification: 'その他', customClassification: '汚れ' }),
			message: ''
		},
		{
			name: 'memo: the table first, the round and players never',
			draft: validMemo({ tableNumber: ' ', memoText: '', players: [player('A')] }),
			message: '卓番を入力してください'
		},
		{ name: 'memo: then the memo', draft: validMemo({ memoText: '\u3000\n' }), message: 'メモを入力してください' },
		{ name: 'memo: no round needed', draft: validMemo({ round: null }), message: '' }
	])('$name', ({ draft, message }) => {
		expect(validateRuling(draft)).toBe(message);
	});
});
