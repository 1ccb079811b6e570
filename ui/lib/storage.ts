/**
 * The key-value store (the page's localStorage) behind a small seam. Reading never throws: a
 * store that can't be reached, or a read that fails, counts as "nothing stored". Failed writes
 * are ignored; the caller learns only whether the write went through.
 */
export interface KeyValueStore {
	getItem(key: string): string | null;
	setItem(key: string, value: string): void;
	removeItem?(key: string): void;
}

/** The page's store, or null where there is none or touching it throws (privacy modes). */
export function pageStore(): KeyValueStore | null {
	try {
		return typeof localStorage === 'undefined' ? null : localStorage;
	} catch {
		return null;
	}
}

export function readStored(key: string, store: KeyValueStore | null = pageStore()): string | null {
	if (!store) return null;
	try {
		return store.getItem(key);
	} catch {
		return null;
	}
}

/** Parses a stored JSON record; undefined when absent or unreadable. */
export function readStoredJson(key: string, store: KeyValueStore | null = pageStore()): unknown {
	const text = readStored(key, store);
	if (text === null) return undefined;
	try {
		return JSON.parse(text) as unknown;
	} catch {
		return undefined;
	}
}

export function writeStored(
	key: string,
	value: string,
	store: KeyValueStore | null = pageStore()
): boolean {
	if (!store) return false;
	try {
		store.setItem(key, value);
		return true;
	} catch {
		return false;
	}
}

/** Removes a stored value; a store that can't remove, or fails to, is left as it is. */
export function removeStored(key: string, store: KeyValueStore | null = pageStore()): boolean {
	if (!store?.removeItem) return false;
	try {
		store.removeItem(key);
		return true;
	} catch {
		return false;
	}
}
