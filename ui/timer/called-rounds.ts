/**
 * The rounds whose time has been called: the instant the main timer reached its end, kept under
 * "quillet:called-rounds" apart from the timer's own record. Extended tables play on from that
 * instant, so once time is called their ends no longer follow the timer: stopping, starting,
 * resetting or moving the round counter leaves them where they are, across a restart too. Each
 * entry also keeps, per table, the latest end whose alert went out, so more minutes granted after
 * an alert get an alert of their own and fewer send nothing.
 */
import { isObject } from '$lib/guards';
import { isInstant } from '$lib/clock';

export const CALLED_ROUNDS_KEY = 'quillet:called-rounds';

/** Kept at most this long after its call; no table plays on for a day. */
export const CALLED_ROUND_KEPT_MS = 24 * 60 * 60 * 1000;
/** Kept at most this many, newest first. */
export const MAX_CALLED_ROUNDS = 8;

export interface CalledRound {
	/** The round on the counter when time was called. */
	round: number;
	/** The round token (first start) of the run that was called. */
	token: number;
	/** The instant the main timer reached its end. */
	endedAt: number;
	/** Table number → the latest end instant whose alert went out. */
	alerted: Readonly<Record<string, number>>;
}

function repairEntry(saved: unknown): CalledRound | null {
	if (!isObject(saved)) return null;
	const { round, token, endedAt } = saved;
	if (typeof round !== 'number' || !Number.isInteger(round) || round < 1) return null;
	if (!isInstant(token) || !isInstant(endedAt)) return null;
	const alerted: Record<string, number> = {};
	if (isObject(saved.alerted)) {
		for (const [table, at] of Object.entries(saved.alerted)) if (isInstant(at)) alerted[table] = at;
	}
	return { round, token, endedAt, alerted };
}

/** Newest first, one per round number and per run, none older than a day before `now`. */
export function pruneCalledRounds(rounds: readonly CalledRound[], now: number): CalledRound[] {
	const kept: CalledRound[] = [];
	for (const entry of [...rounds].sort((a, b) => b.endedAt - a.endedAt)) {
		if (entry.endedAt < now - CALLED_ROUND_KEPT_MS) continue;
		if (kept.some((k) => k.round === entry.round || k.token === entry.token)) continue;
		kept.push(entry);
		if (kept.length === MAX_CALLED_ROUNDS) break;
	}
	return kept;
}

/** The entries to run with, from whatever was parsed out of the store; anything unreadable is dropped. */
export function repairCalledRounds(saved: unknown, now: number): CalledRound[] {
	const list = isObject(saved) && Array.isArray(saved.rounds) ? saved.rounds : [];
	return pruneCalledRounds(
		list.map(repairEntry).filter((entry): entry is CalledRound => entry !== null),
		now
	);
}

export function serialiseCalledRounds(rounds: readonly CalledRound[]): string {
	return JSON.stringify({
		rounds: rounds.map(({ round, token, endedAt, alerted }) => ({ round, token, endedAt, alerted }))
	});
}

/** The called entry of the run whose round token is `token`; none before its time is called. */
export function calledRunOf(rounds: readonly CalledRound[], token: number | null): CalledRound | undefined {
	return token === null ? undefined : rounds.find((entry) => entry.token === token);
}

/** Whether the alert of `table` of `round` ending at `at` has gone out: an alert for that end or a later one. */
export function tableAlerted(rounds: readonly CalledRound[], round: number, table: string, at: number): boolean {
	const alerted = rounds.find((entry) => entry.round === round)?.alerted[table];
	return alerted !== undefined && alerted >= at;
}

/** The entries with the alert of `table` of `round` at `at` marked; the same list when nothing changes. */
export function markTableAlerted(
	rounds: readonly CalledRound[],
	round: number,
	table: string,
	at: number
): readonly CalledRound[] {
	if (tableAlerted(rounds, round, table, at) || !rounds.some((entry) => entry.round === round)) return rounds;
	return rounds.map((entry) =>
		entry.round === round ? { ...entry, alerted: { ...entry.alerted, [table]: at } } : entry
	);
}
