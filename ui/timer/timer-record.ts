/**
 * The timer's saved record under "quillet:timer-state": reading it back with every repair, and
 * writing it. Anything unreadable loads as the default, silently.
 */
import { isObject } from '$lib/guards';
import { isInstant } from '$lib/clock';
import {
	DEFAULT_BASE_SECONDS,
	TIMER_NAMES,
	clampBaseSeconds,
	durationFor,
	idleTimer,
	isDisabled,
	remainingSeconds,
	type TimerName,
	type TimerState
} from './timers';

export const TIMER_STATE_KEY = 'quillet:timer-state';

export interface TimerRecord {
	running: boolean;
	baseSeconds: number;
	round: number;
	timers: Record<TimerName, TimerState>;
	/** "<timer name>:<kind>" → the round token at which that alert fired. */
	notified: Record<string, number>;
	roundStartedAt: number | null;
}

export const idleTimers = (): Record<TimerName, TimerState> =>
	Object.fromEntries(TIMER_NAMES.map((name) => [name, idleTimer()])) as Record<TimerName, TimerState>;

export function defaultTimerRecord(): TimerRecord {
	return {
		running: false,
		baseSeconds: DEFAULT_BASE_SECONDS,
		round: 1,
		timers: idleTimers(),
		notified: {},
		roundStartedAt: null
	};
}

const finiteOrNull = (value: unknown): number | null =>
	typeof value === 'number' && Number.isFinite(value) ? value : null;

/** A start no date can hold is no start: the dials, alerts and shared start time all read it as a time. */
const instantOrNull = (value: unknown): number | null => (isInstant(value) ? value : null);

function repairTimer(saved: unknown, duration: number): TimerState {
	if (!isObject(saved)) return idleTimer();
	const startedAt = instantOrNull(saved.startedAt);
	if (startedAt !== null) return { startedAt, pausedRemaining: null };
	const paused = finiteOrNull(saved.pausedRemaining);
	if (paused === null) return idleTimer();
	return { startedAt: null, pausedRemaining: Math.min(duration, Math.max(0, Math.ceil(paused))) };
}

/**
 * The record to run with, from whatever was parsed out of the store. `now` is needed only for a
 * record that says the round is stopped while a timer still counts: that timer is paused where
 * the wall clock puts it, so what shows and what a start resumes agree.
 */
export function repairTimerRecord(saved: unknown, now: number): TimerRecord {
	const record = defaultTimerRecord();
	if (!isObject(saved)) return record;

	const base = finiteOrNull(saved.baseSeconds);
	record.baseSeconds = base === null ? DEFAULT_BASE_SECONDS : clampBaseSeconds(base);
	const round = finiteOrNull(saved.round);
	record.round = round === null ? 1 : Math.max(1, Math.trunc(round));
	record.roundStartedAt = instantOrNull(saved.roundStartedAt);
	if (isObject(saved.notified)) {
		for (const [mark, token] of Object.entries(saved.notified)) {
			if (typeof token === 'number' && Number.isFinite(token)) record.notified[mark] = token;
		}
	}

	const timers = isObject(saved.timers) ? saved.timers : {};
	for (const name of TIMER_NAMES) {
		// A disabled timer never runs, so whatever is saved for it is dropped.
		if (isDisabled(name, record.baseSeconds)) continue;
		record.timers[name] = repairTimer(timers[name], durationFor(name, record.baseSeconds));
	}

	const anyRunning = TIMER_NAMES.some((name) => record.timers[name].startedAt !== null);
	record.running = saved.running === true && anyRunning;
	if (!record.running && anyRunning) {
		for (const name of TIMER_NAMES) {
			const state = record.timers[name];
			if (state.startedAt === null) continue;
			// A start later than now (the clock was set back) would keep more than the whole duration.
			const duration = durationFor(name, record.baseSeconds);
			record.timers[name] = {
				startedAt: null,
				pausedRemaining: Math.min(duration, remainingSeconds(state, duration, now))
			};
		}
	}
	return record;
}

/** The record as saved: exactly these six fields in this order, timers in their order. */
export function serialiseTimerRecord(record: TimerRecord): string {
	return JSON.stringify({
		running: record.running,
		baseSeconds: record.baseSeconds,
		round: record.round,
		timers: Object.fromEntries(
			TIMER_NAMES.map((name) => {
				const state = record.timers[name];
				return [name, { startedAt: state.startedAt, pausedRemaining: state.pausedRemaining }];
			})
		),
		notified: record.notified,
		roundStartedAt: record.roundStartedAt
	});
}
