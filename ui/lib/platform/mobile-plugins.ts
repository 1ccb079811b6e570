/**
 * The mobile app's plugins for local notifications, keep-awake and haptics. The app puts them on
 * its host object as `localNotifications`, `keepAwake` and `haptics`; that object is foreign
 * code, so a plugin counts only when every method we call on it is a function, and each call is
 * made on the plugin itself with a synchronous throw turned into a rejection.
 */
import { isMobileShell } from './host';

/** One notification for the system's schedule. */
export interface LocalNotification {
	id: number;
	title: string;
	body: string;
	/**
	 * `at` is a Date: the app's bridge hands it over as ISO-8601 UTC text with milliseconds, which
	 * both mobile systems parse without a time-zone guess.
	 */
	schedule: { at: Date; allowWhileIdle: boolean };
	isExactNotification: boolean;
	isExactMandatory: boolean;
	/** A sound file of the app; absent for a silent notification. */
	sound?: string;
	channelId: string;
	smallIcon: string;
	iconColor: string;
	group: string;
	threadIdentifier: string;
	extra: Record<string, unknown>;
}

/** What the app may answer to a schedule request: a warning when the system limits exactness. */
export interface ScheduleAnswer {
	warning?: { code?: unknown; message?: unknown };
}

export interface NotificationPermissionAnswer {
	/** "granted", "denied" or a word for not decided yet. */
	display?: unknown;
}

export interface MobileLocalNotifications {
	schedule(request: { notifications: LocalNotification[] }): Promise<ScheduleAnswer | undefined>;
	cancel(request: { notifications: { id: number }[] }): Promise<void>;
	/** The notifications still on the system's schedule. */
	getPending(): Promise<{ notifications: { id: number }[] }>;
	checkPermissions(): Promise<NotificationPermissionAnswer>;
	requestPermissions(): Promise<NotificationPermissionAnswer>;
}

export interface MobileKeepAwake {
	keepAwake(): Promise<void>;
	allowSleep(): Promise<void>;
}

export interface MobileHaptics {
	notification(options: { type: 'success' | 'warning' }): Promise<void>;
}

export interface MobilePlugins {
	notifications?: MobileLocalNotifications;
	keepAwake?: MobileKeepAwake;
	haptics?: MobileHaptics;
}

const NOTIFICATION_METHODS = ['schedule', 'cancel', 'getPending', 'checkPermissions', 'requestPermissions'] as const;
const KEEP_AWAKE_METHODS = ['keepAwake', 'allowSleep'] as const;
const HAPTICS_METHODS = ['notification'] as const;

/**
 * The plugin's methods wrapped so that each is called on the plugin, or undefined when the member
 * is not an object or lacks one of them.
 */
function wrap<T>(candidate: unknown, methods: readonly string[]): T | undefined {
	if ((typeof candidate !== 'object' && typeof candidate !== 'function') || candidate === null) return undefined;
	const plugin = candidate as Record<string, unknown>;
	const wrapped: Record<string, (...args: unknown[]) => Promise<unknown>> = {};
	for (const name of methods) {
		let method: unknown;
		try {
			method = plugin[name];
		} catch {
			return undefined;
		}
		if (typeof method !== 'function') return undefined;
		wrapped[name] = async (...args) => method.apply(plugin, args);
	}
	return wrapped as T;
}

function member(host: object, name: string): unknown {
	try {
		return (host as Record<string, unknown>)[name];
	} catch {
		return undefined;
	}
}

/** The plugins the mobile app offers; none outside the mobile app. */
export function mobilePlugins(): MobilePlugins {
	if (typeof window === 'undefined' || !isMobileShell()) return {};
	const host: unknown = window.QuilletMobile;
	if (typeof host !== 'object' || host === null) return {};
	const plugins: MobilePlugins = {};
	const notifications = wrap<MobileLocalNotifications>(member(host, 'localNotifications'), NOTIFICATION_METHODS);
	const keepAwake = wrap<MobileKeepAwake>(member(host, 'keepAwake'), KEEP_AWAKE_METHODS);
	const haptics = wrap<MobileHaptics>(member(host, 'haptics'), HAPTICS_METHODS);
	if (notifications) plugins.notifications = notifications;
	if (keepAwake) plugins.keepAwake = keepAwake;
	if (haptics) plugins.haptics = haptics;
	return plugins;
}
