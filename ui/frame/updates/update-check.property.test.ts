import fc from 'fast-check';
import { describe, expect } from 'vitest';
import { finite, loaderProperties, loose, recordText, storedUnder } from '$lib/testing/loader-properties';
import { UPDATE_CHECK_KEY, readCheckRecord, type UpdateCheckRecord } from './android';

const NOW = Date.UTC(2026, 8, 6, 9, 0, 0);

const shapedRecord = fc.record(
	{
		checkedAt: loose(fc.integer({ min: NOW - 3 * 86_400_000, max: NOW + 86_400_000 }), fc.constant(null)),
		version: loose(fc.constantFrom('2026.9.6', '2026.10.0', ''), fc.constant(null))
	},
	{ requiredKeys: [] }
);

const validRecord: fc.Arbitrary<UpdateCheckRecord> = fc.record({
	checkedAt: fc.integer({ min: 0, max: NOW * 2 }),
	version: fc.option(fc.constantFrom('2026.9.6', '2026.10.0', '2027.1'), { nil: null })
});

describe('the stored update check, whatever the store holds', () => {
	loaderProperties<UpdateCheckRecord | null>({
		load: readCheckRecord,
		// Only a successful check writes the record, and nothing removes it.
		save: (record, store) => record && store.setItem(UPDATE_CHECK_KEY, JSON.stringify(record)),
		check: (record) => {
			if (record === null) return;
			expect(Object.keys(record)).toEqual(['checkedAt', 'version']);
			expect(record.checkedAt).toSatisfy(finite);
			if (record.version !== null) expect(record.version).toBeTypeOf('string');
		},
		stored: storedUnder(UPDATE_CHECK_KEY, recordText(shapedRecord, validRecord.map((record) => JSON.stringify(record)))),
		valid: validRecord
	});
});
