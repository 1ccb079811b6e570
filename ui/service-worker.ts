/**
 * The web edition's worker: shows the timer's alerts the page hands it, brings the timer screen up
 * when one is clicked, and keeps this build's files for use without a network.
 *
 * The first worker of a browser takes control at once. A newer build's worker waits until the
 * page asks it to take over (the app offers a reload for that), so that no open page is served
 * files of two builds.
 */
import { build, files, prerendered, version } from '$service-worker';
import {
	dropOtherVersions,
	isTakeOverMessage,
	precache,
	precachePaths,
	respond,
	routeRequest,
	type OfflineCaches
} from './lib/offline/offline-cache';
import { handleMessage, handleNotificationClick, type ClickedNotification, type NotificationShower, type WorkerClients } from './timer/worker-logic';

interface ExtendableEvent extends Event {
	waitUntil(work: Promise<unknown>): void;
}

interface FetchEvent extends ExtendableEvent {
	readonly request: Request;
	respondWith(response: Promise<Response>): void;
}

interface WorkerScope {
	readonly location: { readonly origin: string };
	readonly clients: WorkerClients & { claim(): Promise<void> };
	readonly registration: NotificationShower;
	readonly caches: OfflineCaches;
	fetch(request: Request | string, init?: RequestInit): Promise<Response>;
	skipWaiting(): Promise<void>;
	addEventListener(type: 'install' | 'activate', listener: (event: ExtendableEvent) => void): void;
	addEventListener(type: 'fetch', listener: (event: FetchEvent) => void): void;
	addEventListener(type: 'message', listener: (event: ExtendableEvent & { readonly data: unknown }) => void): void;
	addEventListener(
		type: 'notificationclick',
		listener: (event: ExtendableEvent & { readonly notification: ClickedNotification }) => void
	): void;
}

// The worker's global scope; the page's DOM types do not describe it.
const scope = globalThis as unknown as WorkerScope;

const paths = precachePaths({ build, files, prerendered });
const kept = new Set(paths);

scope.addEventListener('install', (event) => {
	event.waitUntil(precache(scope.caches, (request, init) => scope.fetch(request, init), version, paths));
});

scope.addEventListener('activate', (event) => {
	// The old build's files go before the pages are taken over, which reload at once.
	event.waitUntil(dropOtherVersions(scope.caches, version).then(() => scope.clients.claim()));
});

scope.addEventListener('fetch', (event) => {
	const route = routeRequest(event.request, scope.location.origin, kept);
	if (route === 'pass') return;
	event.respondWith(respond(event.request, route, scope.caches, (request, init) => scope.fetch(request, init), version));
});

scope.addEventListener('message', (event) => {
	if (isTakeOverMessage(event.data)) {
		event.waitUntil(scope.skipWaiting());
		return;
	}
	const shown = handleMessage(event.data, scope.registration);
	if (shown) event.waitUntil(shown);
});

scope.addEventListener('notificationclick', (event) => {
	event.waitUntil(handleNotificationClick(event.notification, scope.clients, scope.location.origin));
});
