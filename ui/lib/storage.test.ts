import { describe, expect, it } from 'vitest';
import { MemoryStore } from '$lib/testing/fakes';
import { watchUnsaved } from '$lib/testing/unsaved';
import { readStored, removeStored, unsavedKeys, writeStored } from './storage';

/** A store that already holds what was saved before it filled up. */
function fullStore(entries: Record<string, string>) {
	const store = new MemoryStore(entries);
	store.full = true;
	return { store, told: watchUnsaved(store) };
}

describe('a change the store refuses', () => {
	it('keeps what was saved, reports the key once, and lands after the next change the store takes', () => {
		const { store, told } = fullStore({ log: '[1]', draft: 'a' });
		expect(writeStored('log', '[1,2]', store)).toBe(false);
		expect(writeStored('log', '[1,2,3]', store)).toBe(false);
		expect(writeStored('draft', 'ab', store)).toBe(false);
		expect(Object.fromEntries(store.values)).toEqual({ log: '[1]', draft: 'a' });
		expect(unsavedKeys(store)).toEqual(['log', 'draft']);
		expect(told).toEqual([['log'], ['log', 'draft']]);

		// Room is made by a change that does go through: the waiting ones follow, newest value each.
		store.full = false;
		expect(removeStored('old', store)).toBe(true);
		expect(Object.fromEntries(store.values)).toEqual({ log: '[1,2,3]', draft: 'ab' });
		expect(unsavedKeys(store)).toEqual([]);
		expect(told.at(-1)).toEqual([]);
	});

	it('gives way to a newer change of its key', () => {
		const { store } = fullStore({ log: '[1]' });
		writeStored('log', '[1,2]', store);
		store.full = false;
		expect(removeStored('log', store)).toBe(true);
		writeStored('other', 'x', store);
		expect(Object.fromEntries(store.values)).toEqual({ other: 'x' });
		expect(unsavedKeys(store)).toEqual([]);
	});

	it('keeps waiting while the store still has no room for it', () => {
		const { store } = fullStore({ big: 'x' });
		writeStored('big', 'x'.repeat(100), store);
		// Only small values fit now.
		store.full = false;
		const setItem = store.setItem.bind(store);
		store.setItem = (key, value) => {
			if (value.length > 10) throw new DOMException('full', 'QuotaExceededError');
			setItem(key, value);
		};
		expect(writeStored('small', 'y', store)).toBe(true);
		expect(readStored('big', store)).toBe('x');
		expect(unsavedKeys(store)).toEqual(['big']);
	});
});
