/**
 * Writes to the page's storage made by another window or tab of the same origin. The browser
 * tells a page only of the others' writes, never of its own.
 */
import type { Cancel } from './clock';

/** Calls `changed` with the written key (null when the storage was cleared); returns the stop. */
export type StoreEvents = (changed: (key: string | null) => void) => Cancel;

export const pageStoreEvents: StoreEvents = (changed) => {
	if (typeof window === 'undefined') return () => {};
	const onStorage = (event: StorageEvent) => changed(event.key);
	window.addEventListener('storage', onStorage);
	return () => window.removeEventListener('storage', onStorage);
};
