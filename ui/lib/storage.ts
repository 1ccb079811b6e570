/**
 * The key-value store (the page's localStorage) behind a small seam. Reading never throws: a
 * store that can't be reached, or a read that fails, counts as "nothing stored". A write the
 * store refuses (past its quota, most likely) leaves the value saved before in place; the caller
 * learns that the write did not go through, and the refused value is kept here and tried again
 * after every change the store takes, until a newer change of its key supersedes it. While any
 * is waiting, `unsavedKeys` names them, so the frame can tell the user.
 */
export interface KeyValueStore {
	getItem(key: string): string | null;
	setItem(key: string, value: string): void;
	removeItem(key: string): void;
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

/** A change the store refused: the value to write, or null for a removal. */
type Unsaved = Map<string, string | null>;

const unsavedByStore = new WeakMap<KeyValueStore, Unsaved>();
const unsavedListeners = new Set<() => void>();

function unsavedOf(store: KeyValueStore): Unsaved {
	let unsaved = unsavedByStore.get(store);
	if (!unsaved) unsavedByStore.set(store, (unsaved = new Map()));
	return unsaved;
}

function tellUnsavedChanged(): void {
	for (const listener of [...unsavedListeners]) listener();
}

function apply(store: KeyValueStore, key: string, value: string | null): void {
	if (value === null) store.removeItem(key);
	else store.setItem(key, value);
}

/**
 * Makes one change. A refused change is kept to be tried again; a change that goes through
 * supersedes any refused one of its key and, since it may have made room, retries the others.
 */
function change(key: string, value: string | null, store: KeyValueStore | null): boolean {
	if (!store) return false;
	const unsaved = unsavedOf(store);
	try {
		apply(store, key, value);
	} catch (error) {
		const known = unsaved.has(key);
		unsaved.set(key, value);
		if (!known) {
			console.error(`[storage] the store refused a change of ${key}; it is kept to be tried again`, error);
			tellUnsavedChanged();
		}
		return false;
	}
	const before = unsaved.size;
	unsaved.delete(key);
	for (const [waiting, waitingValue] of [...unsaved]) {
		try {
			apply(store, waiting, waitingValue);
			unsaved.delete(waiting);
		} catch {
			// Still no room: it waits for the next change.
		}
	}
	if (unsaved.size !== before) tellUnsavedChanged();
	return true;
}

export function writeStored(
	key: string,
	value: string,
	store: KeyValueStore | null = pageStore()
): boolean {
	return change(key, value, store);
}

/** Removes a key; a removal the store refuses is kept and tried again like a refused write. */
export function removeStored(key: string, store: KeyValueStore | null = pageStore()): boolean {
	return change(key, null, store);
}

/** The keys whose latest change the store refused and that are still waiting to be saved. */
export function unsavedKeys(store: KeyValueStore | null = pageStore()): string[] {
	return store ? [...(unsavedByStore.get(store)?.keys() ?? [])] : [];
}

/** Calls `changed` whenever the set of unsaved keys changes; returns the unsubscribe. */
export function onUnsavedChange(changed: () => void): () => void {
	unsavedListeners.add(changed);
	return () => unsavedListeners.delete(changed);
}
