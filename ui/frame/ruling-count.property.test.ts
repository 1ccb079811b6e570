import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { MemoryStore } from '$lib/testing/fakes';
import type { StoredTexts } from '$lib/testing/loader-properties';
import { readable, storedLogTexts, storedTimer, validRecord } from 'ui/rulings/ruling-arbitraries';
import { loadRulingLog, saveRulingLog } from 'ui/rulings/ruling-log';
import { readRulingLogCount } from './ruling-count';

/** The frame's count of the stored log against the records the ruling page shows from it. */
function expectCountShown(stored: StoredTexts): void {
	const records = loadRulingLog(new MemoryStore(stored)).entries.filter((entry) => entry.record).length;
	expect(readRulingLogCount(new MemoryStore(stored)), 'the frame counts what the page shows').toBe(records);
}

describe('the ruling log count, whatever the store holds', () => {
	it('counts what the ruling page shows from anything stored', () => {
		expectCountShown({});
		fc.assert(fc.property(storedLogTexts, expectCountShown));
	});

	it('counts what the ruling page shows of a log it saved', () => {
		fc.assert(
			fc.property(fc.array(validRecord, { maxLength: 4 }), storedTimer, (records, beside) => {
				const store = new MemoryStore(beside);
				const log = readable(records);
				saveRulingLog(log.entries, log, store);
				expectCountShown(Object.fromEntries(store.values));
			})
		);
	});
});
