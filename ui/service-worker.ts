/**
 * The web edition's timer worker: shows the alerts the page hands it and brings the timer screen
 * up when one is clicked. It has no fetch handler, so every request goes to the network as usual.
 */
import { handleMessage, handleNotificationClick, type ClickedNotification, type NotificationShower, type WorkerClients } from './timer/worker-logic';

interface ExtendableEvent extends Event {
	waitUntil(work: Promise<unknown>): void;
}

interface TimerWorkerScope {
	readonly location: { readonly origin: string };
	readonly clients: WorkerClients & { claim(): Promise<void> };
	readonly registration: NotificationShower;
	skipWaiting(): Promise<void>;
	addEventListener(type: 'install' | 'activate', listener: (event: ExtendableEvent) => void): void;
	addEventListener(type: 'message', listener: (event: ExtendableEvent & { readonly data: unknown }) => void): void;
	addEventListener(
		type: 'notificationclick',
		listener: (event: ExtendableEvent & { readonly notification: ClickedNotification }) => void
	): void;
}

// The worker's global scope; the page's DOM types do not describe it.
const scope = globalThis as unknown as TimerWorkerScope;

scope.addEventListener('install', (event) => {
	event.waitUntil(scope.skipWaiting());
});

scope.addEventListener('activate', (event) => {
	event.waitUntil(scope.clients.claim());
});

scope.addEventListener('message', (event) => {
	const shown = handleMessage(event.data, scope.registration);
	if (shown) event.waitUntil(shown);
});

scope.addEventListener('notificationclick', (event) => {
	event.waitUntil(handleNotificationClick(event.notification, scope.clients, scope.location.origin));
});
