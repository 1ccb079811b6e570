/**
 * The break rota: who is on break in which round. Randomness comes from an injected source
 * returning numbers in [0, 1), so a seeded source gives a repeatable rota.
 */
import type { BreakEntry } from './break-record';

export type RandomSource = () => number;

/** A whole number from 0 to max, whatever the source returns (1, NaN or worse included). */
function pick(max: number, random: RandomSource): number {
	const j = Math.floor(random() * (max + 1));
	return Number.isFinite(j) ? Math.min(max, Math.max(0, j)) : 0;
}

/** A new list in uniformly random order (Fisher–Yates). */
export function shuffle<T>(list: readonly T[], random: RandomSource = Math.random): T[] {
	const result = [...list];
	for (let i = result.length - 1; i >= 1; i--) {
		const j = pick(i, random);
		[result[i], result[j]] = [result[j] as T, result[i] as T];
	}
	return result;
}

/**
 * Several breaks per person, one person per round. Whoever has had the fewest breaks goes next,
 * preferring someone who was not on break in the round before: the rounds fall into cycles in
 * which everybody breaks once, and a cycle never starts with whoever ended the last one.
 */
function multiBreakSchedule(names: readonly string[], rounds: readonly number[], random: RandomSource): BreakEntry[] {
	const breaks = new Map(names.map((name) => [name, new Set<number>()]));
	const schedule: BreakEntry[] = [];
	for (const round of rounds) {
		const fewest = Math.min(...names.map((name) => breaks.get(name)!.size));
		const candidates = shuffle(
			names.filter((name) => breaks.get(name)!.size === fewest),
			random
		);
		const rested = (name: string) => {
			const taken = breaks.get(name)!;
			return !taken.has(round - 1) && !taken.has(round + 1);
		};
		const chosen = candidates.find(rested) ?? candidates[0]!;
		breaks.get(chosen)!.add(round);
		schedule.push({ name: chosen, round });
	}
	return schedule;
}

/** One break per person; with more people than rounds the rounds fill in turn. */
function singleBreakSchedule(names: readonly string[], rounds: readonly number[], random: RandomSource): BreakEntry[] {
	return shuffle(names, random).map((name, i) => ({ name, round: rounds[i % rounds.length]! }));
}

/** Multi-break mode applies only when there are more rounds than people; otherwise one break each. */
export function usesMultiBreak(multiBreak: boolean, nameCount: number, roundCount: number): boolean {
	return multiBreak && nameCount > 0 && roundCount > nameCount;
}

/** The rota for these distinct names over these rounds; empty when either list is. */
export function buildSchedule(
	names: readonly string[],
	rounds: readonly number[],
	multiBreak: boolean,
	random: RandomSource = Math.random
): BreakEntry[] {
	if (names.length === 0 || rounds.length === 0) return [];
	return usesMultiBreak(multiBreak, names.length, rounds.length)
		? multiBreakSchedule(names, rounds, random)
		: singleBreakSchedule(names, rounds, random);
}
