/**
 * When each extended table's time is up. A table plays on for its minutes past the main timer's
 * end in the round its minutes were granted: while that round's end is still to come the ends
 * follow the running timer (the whole room waits through a stop); once time is called they count
 * from the called instant, whatever the timer does next. Pure readings of the timer's state, the
 * called rounds and the tables each round was granted.
 */
import { isInstant } from '$lib/clock';
import { mainTimerDue, type ExtendedTable, type PlannedTimers } from './alerts';
import { calledRunOf, type CalledRound } from './called-rounds';

/** One extended table and when it ends. */
export interface TableEnd extends ExtendedTable {
	/** The round the minutes were granted in. */
	round: number;
	/** When the table's time is up; null while its round has neither run to its end nor runs now. */
	endsAt: number | null;
	/** The round is the one on the counter; otherwise the table plays on from an earlier round. */
	current: boolean;
}

/** What of the timer the ends depend on. */
export interface EndsTimer extends PlannedTimers {
	readonly running: boolean;
	readonly round: number;
	readonly roundStartedAt: number | null;
}

export type TablesOfRound = (round: number) => readonly ExtendedTable[];

/** A table's end `minutes` after `start`; none without a start or past any date. */
export const tableEndAfter = (start: number | null, minutes: number): number | null => {
	if (start === null) return null;
	const end = Math.round(start + minutes * 60_000);
	// An end past any date (minutes typed far too many) is shown as none rather than stopping the board.
	return isInstant(end) ? end : null;
};

/** Whether the running round's own time has been called already (it may run on past its end). */
const runCalled = (timer: EndsTimer, called: readonly CalledRound[]) => calledRunOf(called, timer.roundStartedAt) !== undefined;

/**
 * Every extended table of the round on the counter and of each called round, with its end: the
 * round on the counter runs live until its time is called, then reads its called entry; an
 * earlier called round keeps its tables' ends. In the order they end, tables without an end last.
 */
export function tableEnds(timer: EndsTimer, called: readonly CalledRound[], tablesOf: TablesOfRound): TableEnd[] {
	const rows: TableEnd[] = [];
	const liveDue = timer.running && !runCalled(timer, called) ? mainTimerDue(timer) : null;
	const counterCalled = called.some((entry) => entry.round === timer.round);
	if (liveDue !== null || !counterCalled) {
		for (const t of tablesOf(timer.round)) rows.push({ ...t, round: timer.round, endsAt: tableEndAfter(liveDue, t.minutes), current: true });
	}
	for (const entry of called) {
		// A new run of the same round number, not yet called, is the one that counts.
		if (entry.round === timer.round && liveDue !== null) continue;
		for (const t of tablesOf(entry.round)) {
			rows.push({ ...t, round: entry.round, endsAt: tableEndAfter(entry.endedAt, t.minutes), current: entry.round === timer.round });
		}
	}
	return rows.sort(byEnd);
}

/** Earlier ends first, tables without an end last; the sort is stable, so each round keeps its
 * tables' order (fewest minutes, then table number) among equal ends. */
function byEnd(a: TableEnd, b: TableEnd): number {
	if (a.endsAt === b.endsAt) return 0;
	if (a.endsAt === null) return 1;
	if (b.endsAt === null) return -1;
	return a.endsAt - b.endsAt;
}

/**
 * The board's lines at `now`: every table of the round on the counter, and an earlier round's
 * tables until their end has passed.
 */
export function boardRows(ends: readonly TableEnd[], now: number): TableEnd[] {
	return ends.filter((row) => row.current || (row.endsAt !== null && row.endsAt > now));
}

/** The next instant an earlier round's line leaves the board; null when none will. */
export function nextBoardChange(ends: readonly TableEnd[], now: number): number | null {
	let next: number | null = null;
	for (const row of ends) {
		if (row.current || row.endsAt === null || row.endsAt <= now) continue;
		next = next === null ? row.endsAt : Math.min(next, row.endsAt);
	}
	return next;
}

/**
 * `tableEnds` that hands out the same list while its inputs are the same objects, so a caller
 * that compares by identity (the firing check between alerts) sees that nothing changed.
 */
export class TableEndsReading {
	#inputs: readonly unknown[] = [];
	#ends: readonly TableEnd[] = [];

	read(timer: EndsTimer, called: readonly CalledRound[], tablesOf: TablesOfRound): readonly TableEnd[] {
		const rounds = [timer.round, ...called.map((entry) => entry.round)];
		const inputs = [timer.running, timer.round, timer.roundStartedAt, timer.baseSeconds, timer.timers, called, ...rounds.map(tablesOf)];
		const same = inputs.length === this.#inputs.length && inputs.every((value, i) => value === this.#inputs[i]);
		if (!same) {
			this.#inputs = inputs;
			this.#ends = tableEnds(timer, called, tablesOf);
		}
		return this.#ends;
	}
}
