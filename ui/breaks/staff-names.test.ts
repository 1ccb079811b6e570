import { describe, expect, it } from 'vitest';
import { parseStaffNames } from './staff-names';

describe('parseStaffNames', () => {
	it.each([
		{ name: 'comma and space', input: 'A, B, C', names: ['A', 'B', 'C'] },
		{ name: 'bare commas', input: 'A,B,C', names: ['A', 'B', 'C'] },
		{ name: 'line feeds', input: 'A\nB\nC\n', names: ['A', 'B', 'C'] },
		{ name: 'CRLF line breaks', input: 'A\r\nB\r\nC', names: ['A', 'B', 'C'] },
		{ name: 'tabs', input: 'A\tB\tC', names: ['A', 'B', 'C'] },
		{ name: 'two spaces', input: 'A  B  C', names: ['A', 'B', 'C'] },
		{ name: 'two full-width spaces', input: 'A\u3000\u3000B', names: ['A', 'B'] },
		{ name: 'one space inside a name', input: 'A B', names: ['A B'] },
		{ name: 'one full-width space inside a name', input: '山田\u3000太郎, 佐藤 花子', names: ['山田\u3000太郎', '佐藤 花子'] },
		{ name: 'a full-width comma is no separator', input: 'A、B，C', names: ['A、B，C'] },
		{ name: 'repeats keep the first place', input: 'A, A, B', names: ['A', 'B'] },
		{ name: 'repeats after trimming', input: ' B ,A,\u3000B\u3000', names: ['B', 'A'] },
		{ name: 'case counts', input: 'a, A', names: ['a', 'A'] },
		{ name: 'empty pieces dropped', input: ',, \n\n\t , A,,', names: ['A'] },
		{ name: 'nothing typed', input: '', names: [] },
		{ name: 'only blanks', input: ' \u3000 \n', names: [] },
		{ name: 'mixed separators', input: '山田 太郎\r\n鈴木,田中\t高橋   伊藤', names: ['山田 太郎', '鈴木', '田中', '高橋', '伊藤'] }
	])('$name', ({ input, names }) => {
		expect(parseStaffNames(input)).toEqual(names);
	});
});
