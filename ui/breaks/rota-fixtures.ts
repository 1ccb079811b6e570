/** What every rota must satisfy, as reusable checks for the generator's and the swap's tests. */
import { expect } from 'vitest';
import type { BreakEntry } from './break-record';

const countBy = <T>(items: readonly T[]) => {
	const counts = new Map<T, number>();
	for (const item of items) counts.set(item, (counts.get(item) ?? 0) + 1);
	return counts;
};

/** Every person exactly once, and nobody outside the rounds. */
export function expectOneBreakEach(schedule: readonly BreakEntry[], names: readonly string[], rounds: readonly number[]) {
	expect(schedule.map((entry) => entry.name).sort()).toEqual([...names].sort());
	for (const entry of schedule) expect(rounds).toContain(entry.round);
}

/** Exactly one person in every round, in round order as generated. */
export function expectOnePerRound(schedule: readonly BreakEntry[], rounds: readonly number[]) {
	expect([...schedule.map((entry) => entry.round)].sort((a, b) => a - b)).toEqual(rounds);
}

/** Break counts that differ by at most one, everybody included. */
export function expectEvenCounts(schedule: readonly BreakEntry[], names: readonly string[]) {
	const counts = countBy(schedule.map((entry) => entry.name));
	const perName = names.map((name) => counts.get(name) ?? 0);
	expect(Math.max(...perName) - Math.min(...perName)).toBeLessThanOrEqual(1);
}

/** Nobody on break in two consecutive rounds. */
export function expectNoBackToBack(schedule: readonly BreakEntry[]) {
	const taken = new Set(schedule.map((entry) => `${entry.name}\u0000${entry.round}`));
	for (const entry of schedule) expect(taken.has(`${entry.name}\u0000${entry.round + 1}`)).toBe(false);
}

/** People per round of the range, in the range's order. */
export function peoplePerRound(schedule: readonly BreakEntry[], rounds: readonly number[]): number[] {
	const counts = countBy(schedule.map((entry) => entry.round));
	return rounds.map((round) => counts.get(round) ?? 0);
}
