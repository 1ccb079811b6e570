/**
 * The settings dialog's limit fields: minutes 0–90 and seconds 0–59, filled from the current
 * limit when the dialog opens and turned back into seconds by "確定".
 */
export const MAX_MINUTES = 90;
export const MAX_SECONDS = 59;

/** A typed field as a whole number within 0–`max`; empty or not a number counts as 0. */
export function clampField(typed: string | number | null | undefined, max: number): number {
	const value = typeof typed === 'number' ? typed : Number.parseInt(String(typed ?? '').trim(), 10);
	if (!Number.isFinite(value)) return 0;
	return Math.min(max, Math.max(0, Math.trunc(value)));
}

export function fieldsFromLimit(baseSeconds: number): { minutes: number; seconds: number } {
	const whole = Math.max(0, Math.trunc(baseSeconds));
	return { minutes: Math.floor(whole / 60), seconds: whole % 60 };
}

/** The limit the fields ask for; the store rounds and clamps it to 0–5400 s. */
export function limitFromFields(minutes: string | number, seconds: string | number): number {
	return clampField(minutes, MAX_MINUTES) * 60 + clampField(seconds, MAX_SECONDS);
}
