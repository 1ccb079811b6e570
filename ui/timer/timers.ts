/**
 * The round's four timers. Their Japanese names are also the keys of the saved record, the keys
 * of their alerts and the text of their notifications; the order here is the order in which they
 * are always walked, and a timer's position enters its alerts' ids.
 */
export const MAIN_TIMER = 'メインタイマー';

export const TIMER_NAMES = [MAIN_TIMER, '残り10分まで', '残り5分まで', '残り3分まで'] as const;

export type TimerName = (typeof TIMER_NAMES)[number];

/** What an alert and its notified mark are keyed by: a timer, or an extended table ("卓12"). */
export type AlertKey = TimerName | `卓${string}`;

/** The sub-timers in their order, each with the short label its dial shows. */
export const SUB_TIMERS: readonly { name: Exclude<TimerName, typeof MAIN_TIMER>; label: string }[] = [
	{ name: '残り10分まで', label: '残り10分' },
	{ name: '残り5分まで', label: '残り5分' },
	{ name: '残り3分まで', label: '残り3分' }
];

/** Seconds of the round left when each sub-timer ends; the main timer has none. */
const OFFSETS: Record<TimerName, number | null> = {
	メインタイマー: null,
	残り10分まで: 600,
	残り5分まで: 300,
	残り3分まで: 180
};

export const DEFAULT_BASE_SECONDS = 1500;
export const MAX_BASE_SECONDS = 5400;

export function timerPosition(name: TimerName): number {
	return TIMER_NAMES.indexOf(name);
}

export function isTimerName(value: string): value is TimerName {
	return (TIMER_NAMES as readonly string[]).includes(value);
}

/** Seconds a timer runs for under the limit `baseSeconds`. */
export function durationFor(name: TimerName, baseSeconds: number): number {
	const offset = OFFSETS[name];
	return offset === null ? baseSeconds : Math.max(0, baseSeconds - offset);
}

/** A sub-timer whose offset the limit doesn't exceed never runs; the main timer always does. */
export function isDisabled(name: TimerName, baseSeconds: number): boolean {
	const offset = OFFSETS[name];
	return offset !== null && baseSeconds <= offset;
}

/** The limit from any number: whole seconds within 0 to 90 minutes. */
export function clampBaseSeconds(seconds: number): number {
	return Math.min(MAX_BASE_SECONDS, Math.max(0, Math.round(seconds)));
}

export interface TimerState {
	/** The instant the timer would have started had it run without pauses; null unless running. */
	startedAt: number | null;
	/** Whole seconds left, kept while paused; null otherwise. */
	pausedRemaining: number | null;
}

export const idleTimer = (): TimerState => ({ startedAt: null, pausedRemaining: null });

/** Whole seconds left on a timer of `duration` seconds at the instant `now`, rounded up. */
export function remainingSeconds(state: TimerState, duration: number, now: number): number {
	if (state.startedAt === null) return state.pausedRemaining ?? duration;
	const elapsed = (now - state.startedAt) / 1000;
	return Math.max(0, Math.ceil(duration - elapsed));
}

/**
 * Milliseconds until a running timer's shown second next changes (1 to 1000), or null while none
 * runs. Counts are rounded up, so each changes exactly on a whole second after its start.
 */
export function msToNextShownChange(timers: Readonly<Record<string, TimerState>>, now: number): number | null {
	let next: number | null = null;
	for (const state of Object.values(timers)) {
		if (state.startedAt === null) continue;
		const intoSecond = (((now - state.startedAt) % 1000) + 1000) % 1000;
		next = Math.min(next ?? 1000, 1000 - intoSecond);
	}
	return next;
}

/**
 * Milliseconds until a shown second next changes: a running round's timers, or the overtime of a
 * round stopped after its called end `endedAt`, which counts on from that end; null while nothing
 * counts.
 */
export function msToNextCountedChange(
	running: boolean,
	timers: Readonly<Record<TimerName, TimerState>>,
	endedAt: number | null,
	now: number
): number | null {
	if (running) return msToNextShownChange(timers, now);
	if (endedAt === null || timers[MAIN_TIMER].pausedRemaining !== 0) return null;
	return msToNextShownChange({ [MAIN_TIMER]: { startedAt: endedAt, pausedRemaining: null } }, now);
}
