/**
 * What the navigation shows of the round timer, as text: the sidebar's badge and the rail's clock,
 * each with the width of its box, so that the digits' change each second lays out that box alone.
 */
import { minutesAndSeconds } from '$lib/time-text';

export interface IndicatorReading {
	running: boolean;
	/** Whole seconds left on the main timer. */
	remaining: number;
	baseSeconds: number;
	round: number;
}

/** On while the round runs or stands part-way (paused or finished). */
export const timerIndicatorShown = ({ running, remaining, baseSeconds }: IndicatorReading): boolean =>
	running || remaining !== baseSeconds;

export interface IndicatorText {
	text: string;
	/** The CSS width of the text's box, sized by its character count in its monospaced font. */
	width: string;
}

/** The expanded sidebar's badge: "R3 24:59". */
export function timerBadge({ round, remaining }: IndicatorReading): IndicatorText {
	const { mm, ss } = minutesAndSeconds(remaining);
	const text = `R${round} ${mm}:${ss}`;
	return { text, width: `calc(${text.length}ch + 0.75rem)` };
}

/** The rail's clock: "24:59". */
export function railClock({ remaining }: IndicatorReading): IndicatorText {
	const { mm, ss } = minutesAndSeconds(remaining);
	const text = `${mm}:${ss}`;
	return { text, width: `${text.length}ch` };
}

/** What the sidebar and the tab bar read: the timer's figures and the number of stored rulings. */
export interface NavigationReadings extends IndicatorReading {
	readonly timerIndicator: boolean;
	readonly rulingLogCount: number;
}
