import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { MemoryStore } from '$lib/testing/fakes';
import { seededRandom } from '$lib/testing/seeded-random';
import { BreakManager } from './break-manager.svelte';
import { BREAK_SCHEDULE_KEY, type BreakEntry } from './break-record';
import { roundsOf } from './round-range';
import { expectOneBreakEach, expectOnePerRound } from './rota-fixtures';

function setup(saved?: unknown, seed = 1) {
	const kv = new MemoryStore(
		saved === undefined ? {} : { [BREAK_SCHEDULE_KEY]: typeof saved === 'string' ? saved : JSON.stringify(saved) }
	);
	const manager = new BreakManager({ store: kv, random: seededRandom(seed) });
	const stored = () => {
		const text = kv.values.get(BREAK_SCHEDULE_KEY);
		return text === undefined ? undefined : (JSON.parse(text) as unknown);
	};
	return { kv, manager, stored };
}

const DEFAULTS = { namesInput: '', roundStart: 2, roundEnd: 6, multiBreak: false, schedule: [] };
const entry = (name: string, round: number): BreakEntry => ({ name, round });
const rounds = (manager: BreakManager) =>
	manager.roundsView.map(({ round, entries }) => [round, entries.map(({ entry }) => entry.name)]);

describe('loading the stored record', () => {
	const schedule = [entry('A', 2), entry('B', 3)];

	it.each([
		{ name: 'nothing stored', saved: undefined, record: DEFAULTS },
		{ name: 'an empty value', saved: '', record: DEFAULTS },
		{ name: 'not JSON', saved: '{"namesInput": "A', record: DEFAULTS },
		{ name: 'JSON null', saved: 'null', record: DEFAULTS },
		{ name: 'an array', saved: [1, 2], record: DEFAULTS },
		{ name: 'a string', saved: '"A, B"', record: DEFAULTS },
		{
			name: 'a whole record',
			saved: { namesInput: 'A, B', roundStart: 3, roundEnd: 9, multiBreak: true, schedule },
			record: { namesInput: 'A, B', roundStart: 3, roundEnd: 9, multiBreak: true, schedule }
		},
		{
			name: 'missing and null fields',
			saved: { namesInput: null, roundEnd: null, schedule },
			record: { ...DEFAULTS, schedule }
		},
		{
			name: 'fields of the wrong types',
			saved: { namesInput: 42, roundStart: '3', roundEnd: [7], multiBreak: 'yes', schedule: { A: 2 } },
			record: DEFAULTS
		},
		{
			name: 'rounds that are not finite',
			saved: { roundStart: 'NaN', roundEnd: 1e400 },
			record: DEFAULTS
		},
		{
			name: 'fractional rounds',
			saved: { roundStart: 2.9, roundEnd: 5.5 },
			record: { ...DEFAULTS, roundStart: 2, roundEnd: 5 }
		},
		{
			name: 'rounds out of range',
			saved: { roundStart: -4, roundEnd: 250 },
			record: { ...DEFAULTS, roundStart: 1, roundEnd: 99 }
		},
		{
			name: 'a start above the end',
			saved: { roundStart: 7, roundEnd: 4 },
			record: { ...DEFAULTS, roundStart: 7, roundEnd: 4 }
		},
		{
			name: 'unusable entries among good ones',
			saved: {
				schedule: [entry('A', 2), null, 'B', { name: 'C' }, { name: '', round: 3 }, { name: 'D', round: 2.5 },
					{ name: 7, round: 3 }, entry('A', 2), entry('E', 120)]
			},
			record: { ...DEFAULTS, schedule: [entry('A', 2), entry('E', 120)] }
		}
	])('$name', ({ saved, record }) => {
		const { manager, kv } = setup(saved);
		expect(manager.snapshot()).toEqual(record);
		expect(manager.selected).toBeNull();
		// Loading writes nothing back.
		expect(kv.values.get(BREAK_SCHEDULE_KEY)).toBe(saved === undefined ? undefined : typeof saved === 'string' ? saved : JSON.stringify(saved));
	});

	it('works in memory when the store cannot be reached', () => {
		const kv = new MemoryStore();
		kv.failing = true;
		const manager = new BreakManager({ store: kv, random: seededRandom(1) });
		manager.namesInput = 'A, B';
		manager.generateSchedule();
		expect(manager.schedule).toHaveLength(2);
		manager.resetBreaks();
		expect(manager.snapshot()).toEqual(DEFAULTS);
	});
});

describe('derived values', () => {
	it.each([
		{ names: '', start: 2, end: 6, count: 5, canGenerate: false, offered: false },
		{ names: 'A, B, C', start: 2, end: 6, count: 5, canGenerate: true, offered: true },
		{ names: 'A, B, C, D, E', start: 2, end: 6, count: 5, canGenerate: true, offered: false },
		{ names: 'A', start: 4, end: 4, count: 1, canGenerate: true, offered: false },
		{ names: 'A, B', start: 5, end: 4, count: 0, canGenerate: false, offered: false }
	])('$names over $start to $end', ({ names, start, end, count, canGenerate, offered }) => {
		const { manager } = setup();
		manager.namesInput = names;
		manager.setRoundStart(start);
		manager.setRoundEnd(end);
		expect(manager.roundCount).toBe(count);
		expect(manager.canGenerate).toBe(canGenerate);
		expect(manager.multiBreakOffered).toBe(offered);
	});

	it('counts distinct names', () => {
		const { manager } = setup();
		manager.namesInput = 'A, A, B';
		expect(manager.staffList).toEqual(['A', 'B']);
	});
});

describe('round fields', () => {
	it.each([
		{ name: 'a whole number', typed: 4, start: 4, end: 4 },
		{ name: 'a fraction, dropped', typed: 3.7, start: 3, end: 3 },
		{ name: 'zero, raised to 1', typed: 0, start: 1, end: 1 },
		{ name: 'a negative number', typed: -8, start: 1, end: 1 },
		{ name: 'above 99', typed: 1000, start: 99, end: 99 },
		{ name: 'an emptied field (null)', typed: null, start: 2, end: 6 },
		{ name: 'an emptied field (NaN)', typed: Number.NaN, start: 2, end: 6 },
		{ name: 'infinity', typed: Number.POSITIVE_INFINITY, start: 2, end: 6 }
	])('$name', ({ typed, start, end }) => {
		const { manager } = setup();
		manager.setRoundStart(typed);
		manager.setRoundEnd(typed);
		expect([manager.roundStart, manager.roundEnd]).toEqual([start, end]);
	});

	it('never generates outside the range, whatever is typed', () => {
		const typed = fc.oneof(fc.double(), fc.integer({ min: -5, max: 120 }), fc.constant(null));
		fc.assert(
			fc.property(fc.integer({ min: 1, max: 30 }), typed, typed, fc.boolean(), fc.integer(), (n, start, end, multi, s) => {
				const { manager } = setup(undefined, s);
				manager.namesInput = Array.from({ length: n }, (_, i) => `S${i}`).join('\n');
				manager.setRoundStart(start);
				manager.setRoundEnd(end);
				manager.multiBreak = multi;
				manager.generateSchedule();
				const range = roundsOf(manager.roundStart, manager.roundEnd);
				if (range.length === 0) expect(manager.schedule).toEqual([]);
				for (const { round } of manager.schedule) expect(range).toContain(round);
			}),
			{ numRuns: 300 }
		);
	});
});

describe('saving', () => {
	it('stores nothing before the first rota', () => {
		const { manager, stored } = setup();
		manager.namesInput = 'A, B';
		manager.setRoundStart(3);
		manager.multiBreak = true;
		expect(stored()).toBeUndefined();
		expect(new BreakManager({ store: setup().kv }).snapshot()).toEqual(DEFAULTS);
	});

	it('stores the whole record, fields in order, from the first rota on', () => {
		const { manager, stored, kv } = setup();
		manager.namesInput = 'A';
		manager.setRoundStart(3);
		manager.setRoundEnd(3);
		manager.generateSchedule();
		expect(kv.values.get(BREAK_SCHEDULE_KEY)).toBe(
			'{"namesInput":"A","roundStart":3,"roundEnd":3,"multiBreak":false,"schedule":[{"name":"A","round":3}]}'
		);
		manager.namesInput = 'A, B';
		manager.setRoundEnd(5);
		manager.multiBreak = true;
		expect(stored()).toEqual({ namesInput: 'A, B', roundStart: 3, roundEnd: 5, multiBreak: true, schedule: [entry('A', 3)] });
	});

	it('comes back the same in a new page', () => {
		const { manager, kv } = setup();
		manager.namesInput = '山田 太郎\n佐藤\n鈴木\n田中';
		manager.setRoundEnd(9);
		manager.multiBreak = true;
		manager.generateSchedule();
		const again = new BreakManager({ store: kv });
		expect(again.snapshot()).toEqual(manager.snapshot());
		expect(again.shareText).toBe(manager.shareText);
	});

	it('reset removes the record and brings back the defaults', () => {
		const { manager, kv } = setup();
		manager.namesInput = 'A, B, C';
		manager.multiBreak = true;
		manager.generateSchedule();
		manager.tapEntry(manager.schedule[0]!);
		manager.resetBreaks();
		expect(kv.values.has(BREAK_SCHEDULE_KEY)).toBe(false);
		expect(manager.snapshot()).toEqual(DEFAULTS);
		expect(manager.selected).toBeNull();
		expect(manager.hasSchedule).toBe(false);
		expect(new BreakManager({ store: kv }).snapshot()).toEqual(DEFAULTS);
	});

	it('a new rota replaces the old one and clears the selection', () => {
		const { manager } = setup();
		manager.namesInput = 'A, B, C';
		manager.generateSchedule();
		manager.tapEntry(manager.schedule[0]!);
		manager.namesInput = 'D, E';
		manager.generateSchedule();
		expect(manager.schedule.map((e) => e.name).sort()).toEqual(['D', 'E']);
		expect(manager.selected).toBeNull();
	});

	it('generation is refused without names or rounds', () => {
		const { manager, stored } = setup();
		manager.generateSchedule();
		manager.namesInput = 'A';
		manager.setRoundStart(5);
		manager.setRoundEnd(4);
		manager.generateSchedule();
		expect(manager.hasSchedule).toBe(false);
		expect(stored()).toBeUndefined();
	});
});

describe('swapping by tapping', () => {
	const saved = {
		namesInput: 'A, B, C',
		roundStart: 2,
		roundEnd: 4,
		multiBreak: false,
		schedule: [entry('A', 2), entry('B', 4), entry('C', 2)]
	};

	it('select, then tap another: the two trade rounds in place and the record is saved', () => {
		const { manager, stored } = setup(saved);
		manager.tapEntry(entry('A', 2));
		expect(manager.isSelected(entry('A', 2))).toBe(true);
		expect(manager.isSelected(entry('C', 2))).toBe(false);
		manager.tapEntry(entry('B', 4));
		expect(manager.schedule).toEqual([entry('A', 4), entry('B', 2), entry('C', 2)]);
		expect(manager.selected).toBeNull();
		expect(stored()).toEqual({ ...saved, schedule: [entry('A', 4), entry('B', 2), entry('C', 2)] });
		// List order decides the order within a round.
		expect(rounds(manager)).toEqual([[2, ['B', 'C']], [3, []], [4, ['A']]]);
	});

	it('a second tap on the same name deselects without any change', () => {
		const { manager, stored } = setup(saved);
		manager.tapEntry(entry('B', 4));
		manager.tapEntry(entry('B', 4));
		expect(manager.selected).toBeNull();
		expect(manager.schedule).toEqual(saved.schedule);
		expect(stored()).toEqual(saved);
	});

	it('two people of the same round change nothing visible', () => {
		const { manager } = setup(saved);
		manager.tapEntry(entry('A', 2));
		manager.tapEntry(entry('C', 2));
		expect(manager.schedule).toEqual(saved.schedule);
		expect(manager.selected).toBeNull();
	});

	it('keeps one break each and one person per round, whatever is tapped', () => {
		fc.assert(
			fc.property(
				fc.integer({ min: 1, max: 12 }),
				fc.integer({ min: 1, max: 14 }),
				fc.boolean(),
				fc.array(fc.nat(), { maxLength: 30 }),
				fc.integer(),
				(n, count, multi, taps, s) => {
					const { manager } = setup(undefined, s);
					const names = Array.from({ length: n }, (_, i) => `S${i}`);
					manager.namesInput = names.join(', ');
					manager.setRoundStart(1);
					manager.setRoundEnd(count);
					manager.multiBreak = multi;
					manager.generateSchedule();
					for (const tap of taps) manager.tapEntry(manager.schedule[tap % manager.schedule.length]!);
					const range = roundsOf(1, count);
					if (multi && count > n) expectOnePerRound(manager.schedule, range);
					else expectOneBreakEach(manager.schedule, names, range);
				}
			),
			{ numRuns: 300 }
		);
	});
});

describe('rounds view and shared text follow the range', () => {
	const saved = {
		namesInput: 'A, B, C, D, E',
		roundStart: 2,
		roundEnd: 6,
		multiBreak: false,
		schedule: [entry('E', 6), entry('A', 2), entry('B', 3), entry('C', 3), entry('D', 5)]
	};

	it('narrowing hides entries, widening brings them back', () => {
		const { manager, stored } = setup(saved);
		expect(rounds(manager)).toEqual([[2, ['A']], [3, ['B', 'C']], [4, []], [5, ['D']], [6, ['E']]]);
		expect(manager.shareText).toBe('休憩スケジュール\nR2 - A\nR3 - B\nR3 - C\nR5 - D\nR6 - E');

		manager.setRoundStart(3);
		manager.setRoundEnd(5);
		expect(rounds(manager)).toEqual([[3, ['B', 'C']], [4, []], [5, ['D']]]);
		expect(manager.shareText).toBe('休憩スケジュール\nR3 - B\nR3 - C\nR5 - D');
		expect(stored()).toEqual({ ...saved, roundStart: 3, roundEnd: 5 });

		manager.setRoundStart(1);
		manager.setRoundEnd(7);
		expect(rounds(manager)).toEqual([[1, []], [2, ['A']], [3, ['B', 'C']], [4, []], [5, ['D']], [6, ['E']], [7, []]]);
		expect(manager.shareText).toBe('休憩スケジュール\nR2 - A\nR3 - B\nR3 - C\nR5 - D\nR6 - E');
	});

	it.each([
		{ name: 'no entry in the range', start: 7, end: 9 },
		{ name: 'a start above the end', start: 6, end: 4 }
	])('$name: the heading and one line feed', ({ start, end }) => {
		const { manager } = setup({ ...saved, roundStart: start, roundEnd: end });
		expect(manager.shareText).toBe('休憩スケジュール\n');
	});

	it('names edited after a rota change nothing in it', () => {
		const { manager } = setup(saved);
		manager.namesInput = 'X, Y';
		expect(manager.schedule).toEqual(saved.schedule);
		expect(manager.staffList).toEqual(['X', 'Y']);
	});
});
