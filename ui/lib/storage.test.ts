import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import { MAIN_TIMER, TIMER_STATE_KEY, TimerStore } from 'ui/timer';
import { onUnsavedChange, readStored, readStoredJson, removeStored, unsavedKeys, writeStored } from './storage';

const stops: (() => void)[] = [];
afterEach(() => {
	for (const stop of stops.splice(0)) stop();
	vi.restoreAllMocks();
});

/** What the frame would be told about the store: its unsaved keys at each change of them. */
function watch(store: MemoryStore): string[][] {
	vi.spyOn(console, 'error').mockImplementation(() => {});
	const told: string[][] = [];
	stops.push(onUnsavedChange(() => told.push(unsavedKeys(store))));
	return told;
}

/** A store that already holds what was saved before it filled up. */
function fullStore(entries: Record<string, string>) {
	const store = new MemoryStore(entries);
	store.full = true;
	return { store, told: watch(store) };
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

describe("the timer's record in a full store", () => {
	it('keeps the round saved before, and saves the fired alerts once there is room again', () => {
		const clock = new FakeClock();
		const store = new MemoryStore();
		const timer = new TimerStore({ clock, store });
		timer.start();
		const saved = readStoredJson(TIMER_STATE_KEY, store);

		const told = watch(store);
		store.full = true;
		timer.markNotified(MAIN_TIMER, 'warning');
		expect(timer.hasNotified(MAIN_TIMER, 'warning')).toBe(true);
		expect(readStoredJson(TIMER_STATE_KEY, store)).toEqual(saved);
		expect(told.at(-1)).toContain(TIMER_STATE_KEY);

		store.full = false;
		writeStored('quillet:ruling-log', '[]', store);
		// A restart now knows the alert has fired.
		expect(new TimerStore({ clock, store }).hasNotified(MAIN_TIMER, 'warning')).toBe(true);
		expect(unsavedKeys(store)).toEqual([]);
	});
});
