/**
 * The dials the frame still carries ahead of time, one for each dial and look it can show: the
 * early script clones the one a stored round needs and writes its figures into it, so every class
 * and element comes from the dial component itself.
 */
import type { DialLook, DisplayInput } from 'ui/timer/dial-reading';
import { SUB_TIMERS } from 'ui/timer/timers';

export const MAIN_TIMER_DIAL = 'main';

const DURATION = 1500;
const WARN_AT = 30;

/** The seconds left at which a running or paused dial shows each look. */
const LEFT_FOR_LOOK: Readonly<Record<Exclude<DialLook, 'disabled'>, number>> = { normal: DURATION, warning: 10, finished: 0 };

export interface DialPrototype {
	/** "main", or a sub-timer's label. */
	dial: string;
	look: DialLook;
	props: Omit<DisplayInput, 'state'> & { timerState: DisplayInput['state']; now: number };
}

function prototype(dial: string, look: DialLook, main: boolean): DialPrototype {
	const left = look === 'disabled' ? null : LEFT_FOR_LOOK[look];
	return {
		dial,
		look,
		props: {
			duration: DURATION,
			timerState: { startedAt: null, pausedRemaining: left },
			running: false,
			disabled: look === 'disabled',
			countsOvertime: main,
			warnAt: main ? WARN_AT : undefined,
			label: main ? undefined : dial,
			now: 0
		}
	};
}

export function dialPrototypes(): DialPrototype[] {
	const mainLooks: DialLook[] = ['normal', 'warning', 'finished'];
	const subLooks: DialLook[] = ['normal', 'finished', 'disabled'];
	return [
		...mainLooks.map((look) => prototype(MAIN_TIMER_DIAL, look, true)),
		...SUB_TIMERS.flatMap((sub) => subLooks.map((look) => prototype(sub.label, look, false)))
	];
}
