/**
 * The saved pairings address: plain text under "quillet:matching-url". Versions before the
 * rename kept it under "pellwick:matching-url"; a value found only there moves to the new key
 * the first time it is read.
 */
import { readStored, removeStored, writeStored, type KeyValueStore } from '$lib/storage';

export const MATCHING_URL_KEY = 'quillet:matching-url';
export const LEGACY_MATCHING_URL_KEY = 'pellwick:matching-url';

/** The stored address, or empty. An unreadable store counts as nothing stored. */
export function loadSavedUrl(store?: KeyValueStore | null): string {
	const current = readStored(MATCHING_URL_KEY, store);
	if (current) return current;
	const legacy = readStored(LEGACY_MATCHING_URL_KEY, store);
	if (!legacy) return '';
	// The old key goes only once the address stands under the new one: a full store keeps it
	// where it was, to be moved at a later start.
	if (writeStored(MATCHING_URL_KEY, legacy, store)) removeStored(LEGACY_MATCHING_URL_KEY, store);
	return legacy;
}

export function saveUrl(url: string, store?: KeyValueStore | null): void {
	writeStored(MATCHING_URL_KEY, url, store);
}

/** Forgets the address under both names. */
export function removeSavedUrls(store?: KeyValueStore | null): void {
	removeStored(MATCHING_URL_KEY, store);
	removeStored(LEGACY_MATCHING_URL_KEY, store);
}

/** What the share panel offers for a saved address. */
export const sharedText = (url: string): string => `本日のマッチング表：${url}`;
