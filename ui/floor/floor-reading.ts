/**
 * What the floor page shows at one instant of the laptop's clock, read from a published snapshot
 * through the same dial reading as the timer page and the hall display, so a phone shows the very
 * figures and looks the laptop does.
 */
import type { HallLook } from 'ui/display/hall-reading';
import { displayReading, type DisplayReading } from 'ui/timer/dial-reading';
import { boardRows } from 'ui/timer/extension-ends';
import { msToNextShownChange, type TimerState } from 'ui/timer/timers';
import { MAIN_TIMER_ID, type FloorBreak, type FloorExtension, type FloorSnapshot, type FloorTimer } from './snapshot';

export interface FloorTimerReading {
	id: string;
	label: string;
	disabled: boolean;
	/** Counting now, on the laptop's clock. */
	running: boolean;
	reading: DisplayReading;
}

export interface FloorExtensionRow extends FloorExtension {
	/** Its end has passed. */
	ended: boolean;
}

export interface FloorReading {
	round: number;
	main: FloorTimerReading;
	/** The main timer has passed its end and counts on. */
	overtime: boolean;
	look: HallLook;
	subs: FloorTimerReading[];
	extensions: FloorExtensionRow[];
	breaks: FloorBreak[];
}

function readTimer(timer: FloorTimer, now: number): FloorTimerReading {
	const { id, label, limitMs, disabled, running, endsAt, remainingMs, warnMs } = timer;
	const counting = running && endsAt !== null;
	const state: TimerState = counting
		? { startedAt: endsAt - limitMs, pausedRemaining: null }
		: { startedAt: null, pausedRemaining: (remainingMs ?? limitMs) / 1000 };
	const reading = displayReading(
		{
			duration: limitMs / 1000,
			state,
			running: counting,
			disabled,
			countsOvertime: id === MAIN_TIMER_ID,
			warnAt: warnMs === null ? undefined : warnMs / 1000,
			label,
			endedAt: counting ? null : endsAt
		},
		now
	);
	return { id, label, disabled, running: counting, reading };
}

export function readFloor(snapshot: FloorSnapshot, now: number): FloorReading {
	const [mainTimer, ...subTimers] = snapshot.timers;
	const main = readTimer(mainTimer!, now);
	const { finished, warning } = main.reading;
	return {
		round: snapshot.round,
		main,
		overtime: finished,
		look: finished ? 'finished' : warning ? 'warning' : 'normal',
		subs: subTimers.map((timer) => readTimer(timer, now)),
		extensions: boardRows(snapshot.extensions, now).map((row) => ({ ...row, ended: row.endsAt !== null && row.endsAt <= now })),
		breaks: snapshot.breaks
	};
}

/** Milliseconds until anything shown next changes by itself: a counted second or a table's end; null while nothing does. */
export function msToNextFloorChange(snapshot: FloorSnapshot, now: number): number | null {
	const counted: Record<string, TimerState> = {};
	for (const timer of snapshot.timers) {
		if (timer.endsAt !== null && !timer.disabled) counted[timer.id] = { startedAt: timer.endsAt, pausedRemaining: null };
	}
	let next = msToNextShownChange(counted, now);
	for (const { endsAt } of snapshot.extensions) {
		if (endsAt !== null && endsAt > now) next = Math.min(next ?? Infinity, endsAt - now);
	}
	return next;
}
