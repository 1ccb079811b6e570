/** The rota arranged by round, and the text that passes it on to the staff. */
import type { BreakEntry } from './break-record';
import { roundsOf } from './round-range';

export interface RoundOfBreaks {
	round: number;
	/** The round's entries in list order, each with its place in the schedule. */
	entries: { entry: BreakEntry; index: number }[];
}

/**
 * Every round of the range in ascending order with its entries in list order. Entries outside the
 * range stay in the schedule but show in no round.
 */
export function roundsView(schedule: readonly BreakEntry[], roundStart: number, roundEnd: number): RoundOfBreaks[] {
	const view = roundsOf(roundStart, roundEnd).map((round): RoundOfBreaks => ({ round, entries: [] }));
	const byRound = new Map(view.map((slot) => [slot.round, slot]));
	schedule.forEach((entry, index) => byRound.get(entry.round)?.entries.push({ entry, index }));
	return view;
}

export const SHARE_HEADING = '休憩スケジュール';

/** The heading, then "R<round> - <name>" per entry of the view; a bare heading ends in a line feed. */
export function breakShareText(view: readonly RoundOfBreaks[]): string {
	const lines = view.flatMap(({ round, entries }) => entries.map(({ entry }) => `R${round} - ${entry.name}`));
	return lines.length === 0 ? `${SHARE_HEADING}\n` : [SHARE_HEADING, ...lines].join('\n');
}
