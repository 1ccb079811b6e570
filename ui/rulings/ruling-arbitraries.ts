/**
 * What the store may hold under the ruling page's keys, and the records and drafts the page could
 * have saved: for the property tests of the page and of every other reader of the ruling log.
 */
import fc from 'fast-check';
import { anyString, jsonText, loose, recordText, storedTogether, storedUnder } from '$lib/testing/loader-properties';
import { TIMER_STATE_KEY } from 'ui/timer/timer-record';
import { CATEGORY_CHOICES, MAX_PLAYERS, PENALTIES } from './ruling-choices';
import {
	RULING_DRAFT_KEY,
	RULING_LOG_KEY,
	recordEntry,
	type LoadedLog,
	type NumberField,
	type PlayerRow,
	type RulingDraft,
	type RulingRecord
} from './ruling-record';

// ---------------------------------------------------------------------------
// What may be stored

/** What the page reads of the stored timer: its round, or any text. */
const timerText = fc.oneof(
	fc.record({ round: loose(fc.integer({ min: -2, max: 30 })) }, { requiredKeys: [] }).map(jsonText),
	anyString
);
export const storedTimer = storedUnder(TIMER_STATE_KEY, timerText);

export const typedNumber = fc.oneof(fc.integer({ min: -5, max: 99 }), fc.double({ noNaN: true, noDefaultInfinity: true }));
export const numberText = fc.oneof(fc.constantFrom('3', '', ' 2 ', '1e400', 'abc', '0'), anyString);
const looseNumberField = loose(numberText, typedNumber, fc.constant(null));
const choiceOr = (...choices: string[]) => loose(fc.constantFrom(...choices), anyString);

const shapedPlayer = loose(
	fc.record(
		{ name: loose(anyString), penalty: loose(fc.constantFrom('', ...PENALTIES)), note: loose(anyString) },
		{ requiredKeys: [] }
	)
);

export const shapedDraft = fc.record(
	{
		mode: choiceOr('ruling', 'memo'),
		roundType: choiceOr('round', 'tournament'),
		round: looseNumberField,
		tableNumber: loose(anyString, fc.constantFrom('12', ' 7 ', '　4')),
		extension: looseNumberField,
		hasExtension: loose(fc.boolean()),
		players: loose(fc.array(shapedPlayer, { maxLength: MAX_PLAYERS + 2 })),
		classification: choiceOr('', ...CATEGORY_CHOICES),
		customClassification: loose(anyString),
		incident: loose(anyString),
		remedy: loose(anyString),
		memoText: loose(anyString)
	},
	{ requiredKeys: [] }
);

const shapedRecord = fc.record(
	{
		id: loose(fc.uuid(), fc.constantFrom('', 'r1')),
		type: choiceOr('ruling', 'memo'),
		matchType: loose(fc.constantFrom('', 'R3', 'T2')),
		timestamp: loose(fc.integer({ min: 0, max: 2e12 }), fc.constant(null), fc.constantFrom(8.64e15, -8.64e15 - 1, 1e300)),
		text: loose(anyString),
		tableNumber: loose(anyString, fc.constantFrom('12', ' 7 ')),
		draft: loose(shapedDraft, fc.constant(null))
	},
	{ requiredKeys: [] }
);

// ---------------------------------------------------------------------------
// What the page could have saved

const validRow: fc.Arbitrary<PlayerRow> = fc.record({
	name: anyString,
	penalty: fc.constantFrom('', ...PENALTIES),
	note: anyString
});

export const validDraft = (numberField: fc.Arbitrary<NumberField>): fc.Arbitrary<RulingDraft> =>
	fc.record({
		mode: fc.constantFrom('ruling', 'memo'),
		roundType: fc.constantFrom('round', 'tournament'),
		round: numberField,
		tableNumber: anyString,
		extension: numberField,
		hasExtension: fc.boolean(),
		players: fc.array(validRow, { minLength: 1, maxLength: MAX_PLAYERS }),
		classification: fc.constantFrom('', ...CATEGORY_CHOICES),
		customClassification: anyString,
		incident: anyString,
		remedy: anyString,
		memoText: anyString
	});

/** The form as stored under its own key: an emptied field opens with its default, so none is emptied here. */
export const validOpenDraft = validDraft(fc.oneof(numberText, typedNumber));

export const validRecord: fc.Arbitrary<RulingRecord> = fc
	.record({
		id: fc.uuid(),
		type: fc.constantFrom('ruling', 'memo'),
		matchType: fc.constantFrom('', 'R3', 'T12'),
		timestamp: fc.integer({ min: 0, max: 2e12 }),
		text: anyString,
		tableNumber: anyString,
		draft: fc.option(validDraft(fc.oneof(numberText, typedNumber, fc.constant(null))), { nil: undefined })
	})
	.map(({ draft, ...record }) => (draft ? { ...record, draft } : record));

export const readable = (records: RulingRecord[]): LoadedLog => ({
	entries: records.map(recordEntry),
	unreadable: null,
	unreadableFingerprint: ''
});

export const storedLogTexts = storedTogether(
	storedUnder(
		RULING_LOG_KEY,
		recordText(
			fc.array(fc.oneof(shapedRecord, shapedRecord, shapedRecord, fc.jsonValue({ maxDepth: 1 })), { maxLength: 5 }),
			fc.array(validRecord, { maxLength: 4 }).map((records) => JSON.stringify(records))
		)
	),
	storedUnder(RULING_DRAFT_KEY, shapedDraft.map(jsonText)),
	storedTimer
);

// ---------------------------------------------------------------------------
// Extensions granted in the log

/** Mostly extensions of round 3 at a few tables, with the odd values a form or an old version leaves. */
const extensionRecord = fc.record(
	{
		type: fc.constantFrom('ruling', 'ruling', 'memo'),
		tableNumber: fc.constantFrom('12', ' 7 ', '', '　', '１２', '9'),
		draft: fc.record(
			{
				mode: fc.constantFrom('ruling', 'memo'),
				roundType: fc.constantFrom('round', 'round', 'tournament'),
				round: fc.constantFrom(3, '3', ' 3', 3.5, '03', null),
				tableNumber: fc.constantFrom('12', ' 9 '),
				hasExtension: fc.constantFrom(true, true, false, 'true'),
				extension: fc.oneof(
					fc.constantFrom(3, '2', 0.0001, '1e-9', 1e308, '1e308', -2, '', null),
					fc.double({ min: 0, max: 1e6, noNaN: true })
				)
			},
			{ requiredKeys: ['round', 'hasExtension', 'extension'] }
		)
	},
	{ requiredKeys: ['type', 'draft'] }
);
/** A stored ruling log of such extensions among any records, or any text. */
export const storedExtensionLog = fc.oneof(
	fc.array(fc.oneof(extensionRecord, shapedRecord), { maxLength: 6 }).map(jsonText),
	anyString
);
