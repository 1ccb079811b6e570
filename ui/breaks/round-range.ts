/**
 * The range of rounds in which breaks are taken. Both ends are whole numbers from 1 to 99; a start
 * above the end is allowed while editing and simply leaves no rounds.
 */
export const FIRST_ROUND = 1;
export const LAST_ROUND = 99;
export const DEFAULT_ROUND_START = 2;
export const DEFAULT_ROUND_END = 6;

/**
 * A round as the model keeps it, from whatever a field or a stored record holds: fractions are
 * dropped (2.7 is round 2) and values beyond 1…99 go to the nearer bound. Anything that is not a
 * finite number gives null, which leaves the round as it was.
 */
export function wholeRound(value: unknown): number | null {
	if (typeof value !== 'number' || !Number.isFinite(value)) return null;
	return Math.min(LAST_ROUND, Math.max(FIRST_ROUND, Math.trunc(value)));
}

export function roundCount(roundStart: number, roundEnd: number): number {
	return Math.max(0, roundEnd - roundStart + 1);
}

/** roundStart, roundStart + 1, … roundEnd; empty when the start lies above the end. */
export function roundsOf(roundStart: number, roundEnd: number): number[] {
	return Array.from({ length: roundCount(roundStart, roundEnd) }, (_, i) => roundStart + i);
}
