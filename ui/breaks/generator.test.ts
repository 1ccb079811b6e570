import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { seededRandom } from '$lib/testing/seeded-random';
import { buildSchedule, shuffle } from './generator';
import { roundsOf } from './round-range';
import {
	expectEvenCounts,
	expectNoBackToBack,
	expectOneBreakEach,
	expectOnePerRound,
	peoplePerRound
} from './rota-fixtures';

const staff = (min: number, max: number) =>
	fc.uniqueArray(fc.string({ minLength: 1, maxLength: 6 }), { minLength: min, maxLength: max });
const range = fc
	.record({ start: fc.integer({ min: 1, max: 99 }), length: fc.integer({ min: 1, max: 40 }) })
	.map(({ start, length }) => roundsOf(start, Math.min(99, start + length - 1)));
const seed = fc.integer();

describe('single-break rota', () => {
	it('gives everybody one break and the first (n mod rounds) rounds one person more', () => {
		fc.assert(
			fc.property(staff(1, 40), range, fc.boolean(), seed, (names, rounds, multiBreak, s) => {
				// Multi-break applies only with more rounds than people.
				fc.pre(!multiBreak || rounds.length <= names.length);
				const schedule = buildSchedule(names, rounds, multiBreak, seededRandom(s));
				expectOneBreakEach(schedule, names, rounds);
				const base = Math.floor(names.length / rounds.length);
				const extra = names.length % rounds.length;
				expect(peoplePerRound(schedule, rounds)).toEqual(rounds.map((_, k) => base + (k < extra ? 1 : 0)));
			}),
			{ numRuns: 500 }
		);
	});

	it.each([
		{ names: 12, start: 2, end: 6, perRound: [3, 3, 2, 2, 2] },
		{ names: 3, start: 2, end: 6, perRound: [1, 1, 1, 0, 0] },
		{ names: 5, start: 1, end: 5, perRound: [1, 1, 1, 1, 1] }
	])('$names people over rounds $start to $end', ({ names, start, end, perRound }) => {
		const people = Array.from({ length: names }, (_, i) => `スタッフ${i + 1}`);
		const rounds = roundsOf(start, end);
		expect(peoplePerRound(buildSchedule(people, rounds, false, seededRandom(7)), rounds)).toEqual(perRound);
	});
});

describe('multi-break rota', () => {
	it('puts one person in every round, evenly, never twice in a row', () => {
		fc.assert(
			fc.property(staff(1, 20), range, seed, (names, rounds, s) => {
				fc.pre(rounds.length > names.length);
				const schedule = buildSchedule(names, rounds, true, seededRandom(s));
				expectOnePerRound(schedule, rounds);
				expectEvenCounts(schedule, names);
				if (names.length >= 2) expectNoBackToBack(schedule);
			}),
			{ numRuns: 500 }
		);
	});

	it('gives a single person every round', () => {
		expect(buildSchedule(['A'], [1, 2, 3], true, seededRandom(1))).toEqual([
			{ name: 'A', round: 1 },
			{ name: 'A', round: 2 },
			{ name: 'A', round: 3 }
		]);
	});

	it('alternates two people', () => {
		const order = buildSchedule(['A', 'B'], [1, 2, 3, 4], true, seededRandom(3)).map((entry) => entry.name);
		expect([
			['A', 'B', 'A', 'B'],
			['B', 'A', 'B', 'A']
		]).toContainEqual(order);
	});
});

describe('shuffle', () => {
	it('reaches every order about equally often', () => {
		const random = seededRandom(2026);
		const counts = new Map<string, number>();
		for (let i = 0; i < 6000; i++) {
			const order = shuffle(['A', 'B', 'C'], random).join('');
			counts.set(order, (counts.get(order) ?? 0) + 1);
		}
		expect([...counts.keys()].sort()).toEqual(['ABC', 'ACB', 'BAC', 'BCA', 'CAB', 'CBA']);
		for (const count of counts.values()) expect(Math.abs(count - 1000)).toBeLessThan(150);
	});

	it.each([
		{ name: 'one', random: () => 1 },
		{ name: 'NaN', random: () => Number.NaN },
		{ name: 'a negative number', random: () => -0.5 }
	])('keeps every element when the source returns $name', ({ random }) => {
		expect(shuffle(['A', 'B', 'C', 'D'], random).sort()).toEqual(['A', 'B', 'C', 'D']);
	});
});

it('builds nothing without names or rounds', () => {
	expect(buildSchedule([], [1, 2], true)).toEqual([]);
	expect(buildSchedule(['A'], [], false)).toEqual([]);
});
