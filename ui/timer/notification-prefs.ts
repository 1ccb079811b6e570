/**
 * The notification preferences under "quillet:notification-prefs": loading with the move from
 * the first format, and saving. Fields this version doesn't know are carried along unchanged.
 */
import { isObject } from '$lib/guards';

export const NOTIFICATION_PREFS_KEY = 'quillet:notification-prefs';
export const PREFS_VERSION = 2;

export interface NotificationPrefs {
	version: number;
	enabled: boolean;
	/** Advance notice of the main timer's end, whole seconds; 0 for none. */
	secondsBefore: number;
	/** Alert sound off. */
	muted: boolean;
	/** Vibrate on alerts (mobile app only). */
	haptics: boolean;
}

/** A stored record: the known fields plus any others it carried. */
export type StoredPrefs = NotificationPrefs & { readonly extra: Readonly<Record<string, unknown>> };

export const ADVANCE_NOTICE_CHOICES = [
	{ value: 30, label: '30秒' },
	{ value: 60, label: '1分' },
	{ value: 180, label: '3分' },
	{ value: 300, label: '5分' }
] as const;

/** Notifications on and sound off, so that an alert does not sound unexpectedly at the venue. */
export const defaultPrefs = (): NotificationPrefs => ({
	version: PREFS_VERSION,
	enabled: true,
	secondsBefore: 30,
	muted: true,
	haptics: true
});

const KNOWN: readonly string[] = ['version', 'enabled', 'secondsBefore', 'muted', 'haptics'];
const MAX_SECONDS_BEFORE = 5400;

const boolOr = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);

/** Any advance notice a round could use; a value outside the choices is kept as it is. */
export function validSecondsBefore(value: unknown): number | null {
	if (typeof value !== 'number' || !Number.isFinite(value) || value < 0) return null;
	return Math.min(MAX_SECONDS_BEFORE, Math.round(value));
}

export function repairPrefs(saved: unknown): StoredPrefs {
	const defaults = defaultPrefs();
	if (!isObject(saved)) return { ...defaults, extra: {} };
	const extra = Object.fromEntries(Object.entries(saved).filter(([key]) => !KNOWN.includes(key)));
	const prefs: NotificationPrefs = {
		version: PREFS_VERSION,
		enabled: boolOr(saved.enabled, defaults.enabled),
		secondsBefore: validSecondsBefore(saved.secondsBefore) ?? defaults.secondsBefore,
		muted: boolOr(saved.muted, defaults.muted),
		haptics: boolOr(saved.haptics, defaults.haptics)
	};
	// Earlier versions could leave notifications off without the user having chosen so.
	if (saved.version !== PREFS_VERSION) prefs.enabled = true;
	return { ...prefs, extra };
}

export function serialisePrefs(prefs: NotificationPrefs, extra: Readonly<Record<string, unknown>> = {}): string {
	return JSON.stringify({
		version: prefs.version,
		enabled: prefs.enabled,
		secondsBefore: prefs.secondsBefore,
		muted: prefs.muted,
		haptics: prefs.haptics,
		...Object.fromEntries(Object.entries(extra).filter(([key]) => !KNOWN.includes(key)))
	});
}
