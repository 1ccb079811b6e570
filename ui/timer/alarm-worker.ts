/**
 * The web edition's dedicated alarm worker: keeps the page's alarm clock and posts each alarm's
 * key back to the page when it falls due. It shows nothing itself: the page delivers.
 */
import { systemClock } from '$lib/clock';
import { AlarmClock, readSetAlarms, type AlarmDueMessage } from './alarm-clock';

interface AlarmWorkerScope {
	postMessage(message: AlarmDueMessage): void;
	addEventListener(type: 'message', listener: (event: { readonly data: unknown }) => void): void;
}

// The worker's global scope; the page's DOM types do not describe it.
const scope = globalThis as unknown as AlarmWorkerScope;

const alarms = new AlarmClock(systemClock, (key) => scope.postMessage({ type: 'due', key }));

scope.addEventListener('message', (event) => {
	const wanted = readSetAlarms(event.data);
	if (wanted) alarms.set(wanted);
});
