/**
 * What the history records of one change of the timer: the difference between what it knew of
 * the timer before and what the timer holds now. A pure function of both, so a restart that
 * reads the last known state back from the history records only what happened meanwhile, never
 * a second start.
 */
import { MAX_ROUND_EVENTS, type HistoryEvent, type HistoryTable, type RoundEntry } from './history-record';

/** What the history follows of the timer. */
export interface TimerView {
	/** The round's first start; null before it and after a reset. */
	token: number | null;
	running: boolean;
	round: number;
	baseSeconds: number;
	/** When the main timer reached zero in this run; null before. */
	endedAt: number | null;
}

/** The tables that play on in `round`, whose run started at `token`, as they stand now. */
export type TablesOfRun = (round: number, token: number) => HistoryTable[];

const isPlayEvent = (event: HistoryEvent) => event.kind === 'start' || event.kind === 'resume' || event.kind === 'stop';

/** What the history last recorded of the run `token`; a timer with no round when it has none. */
export function lastKnown(entries: readonly RoundEntry[], token: number | null, fallback: TimerView): TimerView {
	const entry = token === null ? undefined : entries.find((e) => e.token === token);
	if (!entry) return { ...fallback, token: null, running: false, endedAt: null };
	const lastPlay = entry.events.filter(isPlayEvent).at(-1);
	return {
		token: entry.token,
		running: lastPlay !== undefined && lastPlay.kind !== 'stop',
		round: entry.round,
		baseSeconds: entry.limitSeconds,
		endedAt: entry.events.find((e) => e.kind === 'zero')?.at ?? null
	};
}

const hasReset = (entry: RoundEntry) => entry.events.some((e) => e.kind === 'reset');

function withEvents(entry: RoundEntry, events: HistoryEvent[]): RoundEntry {
	if (events.length === 0) return entry;
	const all = [...entry.events, ...events].sort((a, b) => a.at - b.at).slice(0, MAX_ROUND_EVENTS);
	return { ...entry, events: all };
}

/**
 * The history after the timer went from `before` to `now`'s state `after`: a new run opens an
 * entry with its start, a run that ended gets its reset, and within one run each stop, resume,
 * change of limit and the main timer's zero become events; the run's tables are refreshed.
 */
export function recordTransition(
	entries: readonly RoundEntry[],
	before: TimerView,
	after: TimerView,
	now: number,
	tablesOf: TablesOfRun
): RoundEntry[] {
	let list = [...entries];
	const update = (token: number, change: (entry: RoundEntry) => RoundEntry) => {
		list = list.map((entry) => (entry.token === token ? change(entry) : entry));
	};

	if (before.token !== null && before.token !== after.token) {
		const ended = before.token;
		update(ended, (entry) => (hasReset(entry) ? entry : { ...withEvents(entry, [{ kind: 'reset', at: now }]), tables: tablesOf(entry.round, ended) }));
	}

	if (after.token === null) return list;
	const token = after.token;
	let known = before;
	if (before.token !== token) {
		if (!list.some((entry) => entry.token === token)) {
			list.unshift({ token, round: after.round, limitSeconds: after.baseSeconds, events: [{ kind: 'start', at: token }], tables: [] });
		}
		known = { ...after, running: true, endedAt: null, baseSeconds: list.find((e) => e.token === token)!.limitSeconds };
	}

	const events: HistoryEvent[] = [];
	if (known.baseSeconds !== after.baseSeconds) events.push({ kind: 'limit', at: now, seconds: after.baseSeconds });
	if (!known.running && after.running) events.push({ kind: 'resume', at: now });
	if (known.running && !after.running) events.push({ kind: 'stop', at: now });
	if (known.endedAt === null && after.endedAt !== null) events.push({ kind: 'zero', at: after.endedAt });
	update(token, (entry) => ({
		...withEvents(entry, events),
		limitSeconds: after.baseSeconds,
		tables: tablesOf(entry.round, token)
	}));
	return list;
}

/**
 * Entries of earlier runs left without their reset (the program ended before it was recorded)
 * are closed: at the next run's start when one has begun since, else at `now`.
 */
export function closeStaleRuns(entries: readonly RoundEntry[], current: number | null, now: number): RoundEntry[] {
	return entries.map((entry) => {
		if (entry.token === current || hasReset(entry)) return entry;
		const at = current !== null && current > entry.token ? current : Math.max(now, entry.events.at(-1)?.at ?? now);
		return withEvents(entry, [{ kind: 'reset', at }]);
	});
}
