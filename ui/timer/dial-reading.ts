/**
 * What a timer dial shows at one instant: the value, overtime, the finished and warning looks,
 * the text and the spoken label. Recomputed from the stored instants on every refresh.
 */
import { minutesAndSeconds } from '$lib/time-text';
import type { TimerState } from './timers';

export interface DisplayInput {
	duration: number;
	state: TimerState;
	/** The store's `running` flag. */
	running: boolean;
	disabled: boolean;
	/** Only the main timer counts on past its end. */
	countsOvertime: boolean;
	/** Seconds left at which the warning look starts; the main timer only. */
	warnAt?: number;
	/** The dial's label; the spoken label falls back to "タイマー". */
	label?: string;
	/**
	 * When the timer's time was called, if it was: a round stopped after its end goes on counting
	 * its overtime from there, as the hall does.
	 */
	endedAt?: number | null;
}

export interface DisplayReading {
	value: number;
	overtime: number;
	finished: boolean;
	warning: boolean;
	text: string;
	spoken: string;
}

export function displayReading(input: DisplayInput, now: number): DisplayReading {
	const { duration, state, running, disabled, countsOvertime, warnAt, endedAt } = input;
	let value: number;
	let overtime = 0;
	if (disabled) value = duration;
	else if (!running) {
		value = state.pausedRemaining ?? duration;
		if (countsOvertime && value === 0 && endedAt != null) overtime = Math.max(0, Math.floor((now - endedAt) / 1000));
	} else if (state.startedAt === null) value = duration;
	else {
		const left = duration - (now - state.startedAt) / 1000;
		value = Math.max(0, Math.ceil(left));
		if (countsOvertime && left < 0) overtime = Math.floor(-left);
	}

	const finished = value === 0 && duration > 0;
	const warning = warnAt !== undefined && value > 0 && value <= warnAt;
	const inOvertime = finished && countsOvertime;
	const shown = inOvertime ? overtime : value;
	const { mm, ss } = minutesAndSeconds(shown);

	let text: string;
	if (disabled) text = '--:--';
	else text = `${inOvertime ? '-' : ''}${mm}:${ss}`;

	let spoken = `${input.label || 'タイマー'}: `;
	if (disabled) spoken += '無効';
	else spoken += `${mm}分${ss}秒${inOvertime ? '経過' : ''}`;

	return { value, overtime, finished, warning, text, spoken };
}

/** How a dial looks: greyed out, its time up, warning, or plain. */
export type DialLook = 'disabled' | 'finished' | 'warning' | 'normal';

export const DIAL_LOOKS: readonly DialLook[] = ['disabled', 'finished', 'warning', 'normal'];

export function dialLook(reading: Pick<DisplayReading, 'finished' | 'warning'>, disabled: boolean): DialLook {
	if (disabled) return 'disabled';
	return reading.finished ? 'finished' : reading.warning ? 'warning' : 'normal';
}

/**
 * Steps in one full ring. A step is about one pixel of arc on the largest dial, so a long round's
 * ring moves only when the move can be seen, not every second: each move repaints the whole dial.
 */
export const RING_STEPS = 960;

/** The part of the ring left for `value` of `duration` seconds, in whole steps, never 0 while time is left. */
export function ringFraction(value: number, duration: number): number {
	if (!(duration > 0) || !(value > 0)) return 0;
	const steps = Math.max(1, Math.ceil((Math.min(value, duration) / duration) * RING_STEPS));
	return steps / RING_STEPS;
}
