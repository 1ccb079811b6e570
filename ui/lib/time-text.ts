/** The one way the UI writes two-digit figures, minutes and seconds, and local clock times. */

/** "07": a whole number below 100 as two digits; larger ones as they are. */
export const twoDigits = (value: number): string => String(value).padStart(2, '0');

/** Whole seconds as minutes and seconds of at least two digits each: 1507 → "25" and "07". */
export function minutesAndSeconds(totalSeconds: number): { mm: string; ss: string } {
	return { mm: twoDigits(Math.floor(totalSeconds / 60)), ss: twoDigits(totalSeconds % 60) };
}

/** An instant as local clock time on the 24-hour clock: "09:05", or "09:05:07" with seconds. */
export function localClockText(instant: number, withSeconds = false): string {
	const at = new Date(instant);
	const text = `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`;
	return withSeconds ? `${text}:${twoDigits(at.getSeconds())}` : text;
}
