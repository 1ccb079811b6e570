/**
 * How the web edition shows an alert, the same whether the page, the worker's registration or
 * the worker itself shows it, and the message with which the page hands an alert to the worker.
 * The worker bundles this module, so it imports nothing but types.
 */
import type { Alert } from './alerts';

export const NOTIFICATION_ICON = '/icons/icon-192.png';
/** The timer screen, opened by a click on a notification. */
export const CLICK_TARGET = '/app?page=timer';
export const VIBRATION_PATTERN: readonly number[] = [200, 100, 200];

/** The fields of an alert that a notification shows. */
export type NotifiedAlert = Pick<Alert, 'id' | 'title' | 'body' | 'sound'> & { key: string; kind: string };

/** The DOM's own options type lacks `vibrate`. */
export interface TimerNotificationOptions {
	body: string;
	/** A newer notification of the same alert replaces the older one. */
	tag: string;
	icon: string;
	badge: string;
	silent: boolean;
	requireInteraction: true;
	data: { key: string; kind: string; url: string };
	vibrate?: number[];
}

export function notificationOptions(alert: NotifiedAlert, icon: string = NOTIFICATION_ICON): TimerNotificationOptions {
	const options: TimerNotificationOptions = {
		body: alert.body,
		tag: String(alert.id),
		icon,
		badge: icon,
		silent: !alert.sound,
		requireInteraction: true,
		data: { key: alert.key, kind: alert.kind, url: CLICK_TARGET }
	};
	// Browsers refuse a silent notification that vibrates.
	if (alert.sound) options.vibrate = [...VIBRATION_PATTERN];
	return options;
}

export interface ShowMessage {
	type: 'SHOW';
	alert: NotifiedAlert & { icon: string };
}

export function showMessage(alert: NotifiedAlert): ShowMessage {
	const { id, title, body, sound, key, kind } = alert;
	return { type: 'SHOW', alert: { id, title, body, sound, icon: NOTIFICATION_ICON, key, kind } };
}

/** The alert of a well-formed SHOW message; undefined for anything else. */
export function readShowMessage(data: unknown): ShowMessage['alert'] | undefined {
	if (typeof data !== 'object' || data === null) return undefined;
	const { type, alert } = data as { type?: unknown; alert?: unknown };
	if (type !== 'SHOW' || typeof alert !== 'object' || alert === null) return undefined;
	const { id, title, body, sound, icon, key, kind } = alert as Record<string, unknown>;
	if (typeof id !== 'number' || !Number.isFinite(id)) return undefined;
	if (typeof title !== 'string' || typeof body !== 'string' || typeof sound !== 'boolean') return undefined;
	if (typeof icon !== 'string' || typeof key !== 'string' || typeof kind !== 'string') return undefined;
	return { id, title, body, sound, icon, key, kind };
}
