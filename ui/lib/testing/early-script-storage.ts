import type { DOMWindow } from 'jsdom';

/** A stored value as an early page script may find it, or a store that throws on any access. */
export const STORAGE_THROWS = Symbol('storage throws');
export type StoredForEarlyScript = string | null | typeof STORAGE_THROWS;

/**
 * Prepares a test page's storage before its scripts run (from JSDOM's `beforeParse`): `key` holds
 * `stored`, or reading `localStorage` throws as in a browser with storage disabled.
 */
export function prepareStorage(window: DOMWindow, key: string, stored: StoredForEarlyScript): void {
	if (stored === STORAGE_THROWS) {
		Object.defineProperty(window, 'localStorage', {
			get() {
				throw new window.DOMException('storage is disabled', 'SecurityError');
			}
		});
		return;
	}
	window.localStorage.clear();
	if (stored !== null) window.localStorage.setItem(key, stored);
}
