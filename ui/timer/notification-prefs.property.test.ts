import fc from 'fast-check';
import { describe, expect } from 'vitest';
import { readStoredJson } from '$lib/storage';
import {
	anyString,
	anyValue,
	loaderProperties,
	loose,
	recordText,
	storedUnder,
	trapKey,
	wholeWithin
} from '$lib/testing/loader-properties';
import type { MemoryStore } from '$lib/testing/fakes';
import {
	NOTIFICATION_PREFS_KEY,
	PREFS_VERSION,
	repairPrefs,
	serialisePrefs,
	type StoredPrefs
} from './notification-prefs';

const KNOWN = ['version', 'enabled', 'secondsBefore', 'muted', 'haptics'];

const loadPrefs = (store: MemoryStore) => repairPrefs(readStoredJson(NOTIFICATION_PREFS_KEY, store));

function checkPrefs({ extra, ...prefs }: StoredPrefs): void {
	expect(Object.keys(prefs)).toEqual(KNOWN);
	expect(prefs.version).toBe(PREFS_VERSION);
	for (const flag of [prefs.enabled, prefs.muted, prefs.haptics]) expect(flag).toBeTypeOf('boolean');
	expect(prefs.secondsBefore, 'secondsBefore').toSatisfy(wholeWithin(0, 5400));
	for (const key of KNOWN) expect(Object.hasOwn(extra, key), `extra never carries ${key}`).toBe(false);
}

/** Fields of later or earlier versions, carried along unchanged. */
const extraFields = fc.dictionary(fc.oneof(anyString, trapKey), anyValue, { maxKeys: 3 });

const shapedPrefs = fc
	.tuple(
		fc.record(
			{
				version: loose(fc.constantFrom(1, 2, 3)),
				enabled: loose(fc.boolean()),
				secondsBefore: loose(fc.constantFrom(0, 30, 60, 180, 300), fc.integer({ min: -60, max: 9000 }), fc.double()),
				muted: loose(fc.boolean()),
				haptics: loose(fc.boolean())
			},
			{ requiredKeys: [] }
		),
		extraFields
	)
	.map(([known, extra]) => ({ ...extra, ...known }));

const validPrefs: fc.Arbitrary<StoredPrefs> = fc
	.record({
		enabled: fc.boolean(),
		secondsBefore: fc.oneof(fc.constantFrom(0, 30, 60, 180, 300), fc.integer({ min: 0, max: 5400 })),
		muted: fc.boolean(),
		haptics: fc.boolean(),
		extra: extraFields.map((extra) => JSON.parse(JSON.stringify(extra)) as Record<string, unknown>)
	})
	.map(({ extra, ...prefs }) => ({
		version: PREFS_VERSION,
		...prefs,
		extra: Object.fromEntries(Object.entries(extra).filter(([key]) => !KNOWN.includes(key)))
	}));

const savePrefs = ({ extra, ...prefs }: StoredPrefs, store: MemoryStore) =>
	store.setItem(NOTIFICATION_PREFS_KEY, serialisePrefs(prefs, extra));

describe('the stored notification preferences, whatever the store holds', () => {
	loaderProperties({
		load: loadPrefs,
		save: savePrefs,
		check: checkPrefs,
		stored: storedUnder(
			NOTIFICATION_PREFS_KEY,
			recordText(
				shapedPrefs,
				validPrefs.map(({ extra, ...prefs }) => serialisePrefs(prefs, extra))
			)
		),
		valid: validPrefs
	});
});
