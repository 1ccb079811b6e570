/**
 * The page's side of a new build: a newer worker that has installed waits, the app offers a
 * reload, and the reload asks the waiting worker to take over. Every open page of the site
 * reloads when a newer worker takes over from the one that served it, so that no page goes on
 * with files of two builds.
 */
import { TAKE_OVER_MESSAGE } from './offline-cache';

export interface UpdateWorker {
	readonly state: string;
	postMessage(message: unknown): void;
	addEventListener(type: 'statechange', listener: () => void): void;
}

export interface UpdateRegistration {
	readonly waiting: UpdateWorker | null;
	readonly installing: UpdateWorker | null;
	addEventListener(type: 'updatefound', listener: () => void): void;
	removeEventListener(type: 'updatefound', listener: () => void): void;
}

export interface UpdateContainer {
	readonly controller: unknown;
	/** Settles once the site's worker is active; never, while none is registered. */
	readonly ready: Promise<UpdateRegistration>;
	addEventListener(type: 'controllerchange', listener: () => void): void;
	removeEventListener(type: 'controllerchange', listener: () => void): void;
}

/** The page's worker container; none without service workers. */
export function pageWorkers(): UpdateContainer | undefined {
	if (typeof navigator === 'undefined') return undefined;
	try {
		return (navigator.serviceWorker as UpdateContainer | undefined) ?? undefined;
	} catch {
		return undefined;
	}
}

/**
 * Calls `offer` once a newer worker waits while one already controls the page; `offer` gets the
 * action that lets the waiting worker take over. Returns the stop of the watch.
 */
export function watchForWaitingWorker(container: UpdateContainer, offer: (takeOver: () => void) => void): () => void {
	let stopped = false;
	let offered = false;
	let registration: UpdateRegistration | undefined;

	const offerIfWaiting = () => {
		const waiting = registration?.waiting;
		// Without a controller this page was served without a worker: the new one simply takes it.
		if (stopped || offered || !waiting || container.controller === null || container.controller === undefined) return;
		offered = true;
		offer(() => waiting.postMessage(TAKE_OVER_MESSAGE));
	};
	const onUpdateFound = () => {
		const installing = registration?.installing;
		installing?.addEventListener('statechange', () => {
			if (installing.state === 'installed') offerIfWaiting();
		});
	};

	// The page registers the worker after the frame starts: wait for it rather than look now.
	container.ready
		.then((found) => {
			if (stopped) return;
			registration = found;
			found.addEventListener('updatefound', onUpdateFound);
			// A worker may have started installing before this page was looking.
			if (found.installing) onUpdateFound();
			offerIfWaiting();
		})
		.catch(() => undefined);

	return () => {
		stopped = true;
		registration?.removeEventListener('updatefound', onUpdateFound);
	};
}

/**
 * Reloads the page when a newer worker takes over from the one that served it. A page that no
 * worker served (a first visit) is not reloaded when the first worker claims it.
 */
export function reloadOnTakeOver(container: UpdateContainer, reload: () => void): () => void {
	let served = container.controller !== null && container.controller !== undefined;
	let reloading = false;
	const onChange = () => {
		if (served && !reloading) {
			reloading = true;
			reload();
		}
		served = true;
	};
	container.addEventListener('controllerchange', onChange);
	return () => container.removeEventListener('controllerchange', onChange);
}
