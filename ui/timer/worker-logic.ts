/**
 * What the web edition's timer worker does, as plain functions over the parts of the worker's
 * scope they need: showing an alert the page hands over, and bringing the timer screen up when a
 * notification is clicked.
 */
import { CLICK_TARGET, notificationOptions, readShowMessage, type TimerNotificationOptions } from './notification-options';

export interface WorkerWindowClient {
	readonly url: string;
	focus(): Promise<unknown>;
	navigate(url: string): Promise<unknown>;
}

export interface WorkerClients {
	matchAll(options: { type: 'window'; includeUncontrolled: true }): Promise<readonly WorkerWindowClient[]>;
	openWindow(url: string): Promise<unknown>;
}

export interface NotificationShower {
	showNotification(title: string, options: TimerNotificationOptions): Promise<void>;
}

export interface ClickedNotification {
	readonly data: unknown;
	close(): void;
}

/** Shows the alert of a SHOW message; any other message is ignored. */
export function handleMessage(data: unknown, registration: NotificationShower): Promise<void> | undefined {
	const alert = readShowMessage(data);
	if (!alert) return undefined;
	// A worker that cannot show anything loses the alert silently.
	return ignoringFailure(() => registration.showNotification(alert.title, notificationOptions(alert, alert.icon)));
}

function clickTarget(data: unknown, origin: string): URL {
	const url: unknown = typeof data === 'object' && data !== null ? (data as { url?: unknown }).url : undefined;
	if (typeof url === 'string' && url !== '') {
		try {
			return new URL(url, origin);
		} catch {
			// Not an address: the timer screen instead.
		}
	}
	return new URL(CLICK_TARGET, origin);
}

function parsed(url: string): URL | undefined {
	try {
		return new URL(url);
	} catch {
		return undefined;
	}
}

/**
 * A click on one of our notifications: an open app page is brought forward and shown the timer
 * screen, reloaded only when it shows something else; with no page open a new one opens.
 */
export async function handleNotificationClick(
	notification: ClickedNotification,
	clients: WorkerClients,
	origin: string
): Promise<void> {
	notification.close();
	const target = clickTarget(notification.data, origin);
	const windows = await clients.matchAll({ type: 'window', includeUncontrolled: true });
	const client = windows.find((each) => parsed(each.url)?.pathname.startsWith('/app')) ?? windows[0];
	if (!client) {
		await clients.openWindow(target.href);
		return;
	}
	// Focusing needs the click's user activation; without it the page is still navigated.
	await ignoringFailure(() => client.focus());
	const current = parsed(client.url);
	if (current && current.pathname + current.search === target.pathname + target.search) return;
	await ignoringFailure(() => client.navigate(target.href));
}

async function ignoringFailure(run: () => Promise<unknown>): Promise<void> {
	try {
		await run();
	} catch {
		// The page stays as it is.
	}
}
