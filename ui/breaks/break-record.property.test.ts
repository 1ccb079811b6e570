import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { anyString, loaderProperties, loose, recordText, storedUnder, wholeWithin } from '$lib/testing/loader-properties';
import { BREAK_SCHEDULE_KEY, loadBreakState, serialiseBreakRecord, type BreakRecord } from './break-record';
import { MemoryStore } from '$lib/testing/fakes';
import { BreakManager } from './break-manager.svelte';
import { FIRST_ROUND, LAST_ROUND, roundsOf } from './round-range';

function checkBreakRecord(record: BreakRecord): void {
	expect(Object.keys(record)).toEqual(['namesInput', 'roundStart', 'roundEnd', 'multiBreak', 'schedule']);
	expect(record.namesInput).toBeTypeOf('string');
	expect(record.roundStart, 'roundStart').toSatisfy(wholeWithin(FIRST_ROUND, LAST_ROUND));
	expect(record.roundEnd, 'roundEnd').toSatisfy(wholeWithin(FIRST_ROUND, LAST_ROUND));
	expect(record.multiBreak).toBeTypeOf('boolean');
	const pairs = new Set<string>();
	for (const entry of record.schedule) {
		expect(Object.keys(entry)).toEqual(['name', 'round']);
		expect(entry.name).toBeTypeOf('string');
		expect(entry.name).not.toBe('');
		expect(entry.round, 'a break round').toSatisfy(Number.isInteger);
		pairs.add(JSON.stringify([entry.name, entry.round]));
	}
	expect(pairs.size, 'one entry per person and round').toBe(record.schedule.length);
}

const staffName = fc.oneof(fc.constantFrom('A', 'B', '山田 太郎', ''), anyString);
const looseRound = loose(fc.integer({ min: -5, max: 120 }), fc.double({ min: -5, max: 120 }));

const shapedRecord = fc.record(
	{
		namesInput: loose(anyString),
		roundStart: looseRound,
		roundEnd: looseRound,
		multiBreak: loose(fc.boolean()),
		schedule: loose(
			fc.array(loose(fc.record({ name: loose(staffName), round: looseRound }, { requiredKeys: [] })), { maxLength: 8 })
		)
	},
	{ requiredKeys: [] }
);

/** Entries out of the current range stay, so a valid round is any whole number. */
const validBreakRecord: fc.Arbitrary<BreakRecord> = fc.record({
	namesInput: anyString,
	roundStart: fc.integer({ min: FIRST_ROUND, max: LAST_ROUND }),
	roundEnd: fc.integer({ min: FIRST_ROUND, max: LAST_ROUND }),
	multiBreak: fc.boolean(),
	schedule: fc.uniqueArray(
		fc.record({ name: anyString.filter((name) => name !== ''), round: fc.integer({ min: -5, max: 120 }) }),
		{ selector: ({ name, round }) => JSON.stringify([name, round]), maxLength: 12 }
	)
});

const storedRecord = storedUnder(BREAK_SCHEDULE_KEY, recordText(shapedRecord, validBreakRecord.map(serialiseBreakRecord)));

describe('the stored break schedule, whatever the store holds', () => {
	loaderProperties({
		load: loadBreakState,
		save: (record, store) => store.setItem(BREAK_SCHEDULE_KEY, serialiseBreakRecord(record)),
		check: checkBreakRecord,
		stored: storedRecord,
		valid: validBreakRecord
	});

	it('opens the page on it: every entry of the range shows in its round, once', () => {
		fc.assert(
			fc.property(storedRecord, (stored) => {
				const store = new MemoryStore(stored);
				const manager = new BreakManager({ store });
				const record = manager.snapshot();
				expect(record).toEqual(loadBreakState(store));
				expect(manager.roundsView.map(({ round }) => round)).toEqual(roundsOf(record.roundStart, record.roundEnd));
				const shown = manager.roundsView.flatMap(({ round, entries }) => entries.map(({ entry }) => ({ ...entry, round })));
				const inRange = record.schedule.filter(({ round }) => round >= record.roundStart && round <= record.roundEnd);
				expect(shown).toEqual(expect.arrayContaining(inRange));
				expect(shown).toHaveLength(inRange.length);
			})
		);
	});
});
