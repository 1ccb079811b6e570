import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { isInstant } from '$lib/clock';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import {
	expectSameRecord,
	finite,
	isString,
	jsonText,
	loaderProperties,
	recordText,
	storedTogether,
	storedUnder,
	wholeWithin,
	type StoredTexts
} from '$lib/testing/loader-properties';
import { ExtendedTableFeed } from 'ui/timer/extended-tables';
import { TIMER_STATE_KEY } from 'ui/timer/timer-record';
import { extendedTables } from 'ui/timer/extension-board';
import { tableEnds, type EndsTimer } from 'ui/timer/extension-ends';
import { rulingsCsv } from './csv';
import { clockTime } from './local-time';
import {
	numberText,
	readable,
	shapedDraft,
	storedExtensionLog,
	storedLogTexts,
	storedTimer,
	typedNumber,
	validDraft,
	validOpenDraft,
	validRecord
} from './ruling-arbitraries';
import { MAX_PLAYERS } from './ruling-choices';
import { RulingReport } from './ruling-report.svelte';
import { summarizeRulingRecord } from './ruling-text';
import {
	findRecord,
	loadRulingDraft,
	loadRulingLog,
	saveRuling,
	saveRulingDraft,
	saveRulingLog,
	storedTimerRound
} from './ruling-log';
import {
	RULING_DRAFT_KEY,
	RULING_LOG_KEY,
	type LoadedLog,
	type LogEntry,
	type RulingDraft,
	type RulingRecord
} from './ruling-record';

const DRAFT_FIELDS = [
	'mode',
	'roundType',
	'round',
	'tableNumber',
	'extension',
	'hasExtension',
	'players',
	'classification',
	'customClassification',
	'incident',
	'remedy',
	'memoText'
];

const isNumberField = (value: unknown): boolean => isString(value) || finite(value) || value === null;

/** `emptied`: whether an emptied number field (null) may stay so, as in a saved record's form. */
function checkDraft(draft: RulingDraft, emptied: boolean): void {
	expect(Object.keys(draft)).toEqual(DRAFT_FIELDS);
	expect(['ruling', 'memo']).toContain(draft.mode);
	expect(['round', 'tournament']).toContain(draft.roundType);
	for (const field of [draft.round, draft.extension]) {
		expect(field, 'a number field').toSatisfy(isNumberField);
		if (!emptied) expect(field, 'an emptied field opens with its default').not.toBeNull();
	}
	expect(draft.hasExtension).toBeTypeOf('boolean');
	expect(draft.players.length, 'player rows').toSatisfy(wholeWithin(1, MAX_PLAYERS));
	for (const row of draft.players) {
		expect(Object.keys(row)).toEqual(['name', 'penalty', 'note']);
		expect(Object.values(row), 'player fields').toSatisfy((fields: unknown[]) => fields.every(isString));
	}
	const texts = [draft.tableNumber, draft.classification, draft.customClassification, draft.incident, draft.remedy, draft.memoText];
	expect(texts, 'text fields').toSatisfy((fields: unknown[]) => fields.every(isString));
}

function checkRecord(record: RulingRecord): void {
	const fields = ['id', 'type', 'matchType', 'timestamp', 'text', 'tableNumber'];
	expect(Object.keys(record)).toEqual(record.draft ? [...fields, 'draft'] : fields);
	expect(record.id).toBeTypeOf('string');
	expect(record.id).not.toBe('');
	const texts = [record.type, record.matchType, record.text, record.tableNumber];
	expect(texts, 'text fields').toSatisfy((values: unknown[]) => values.every(isString));
	if (record.timestamp !== null) expect(record.timestamp, 'timestamp').toSatisfy(isInstant);
	if (record.draft) checkDraft(record.draft, true);
}

/** A stored entry shows as a record when it has an id and a text; it is kept in the log either way. */
const readsAsRecord = (stored: unknown): boolean =>
	typeof stored === 'object' &&
	stored !== null &&
	!Array.isArray(stored) &&
	typeof (stored as { id?: unknown }).id === 'string' &&
	(stored as { id: string }).id !== '' &&
	typeof (stored as { text?: unknown }).text === 'string';

const parsedList = (text: string | undefined): unknown[] | null => {
	try {
		const parsed: unknown = text === undefined ? null : JSON.parse(text);
		return Array.isArray(parsed) ? parsed : null;
	} catch {
		return null;
	}
};

function checkLog(loaded: LoadedLog, stored: StoredTexts): void {
	const text = stored[RULING_LOG_KEY];
	const list = parsedList(text);
	// Nothing is dropped or changed: writing the entries back writes what was stored.
	expect(loaded.entries.map((entry) => entry.stored)).toEqual(list ?? []);
	for (const entry of loaded.entries) {
		expect(entry.record !== null, 'an entry with an id and a text shows').toBe(readsAsRecord(entry.stored));
		if (entry.record) checkRecord(entry.record);
	}
	const whole = text === undefined || text === '' || (list !== null && loaded.entries.every((entry) => entry.record));
	// What can't be shown is kept whole for the backup made before the log is first written over.
	expect(loaded.unreadable).toBe(whole ? null : text);
	expect(loaded.unreadableFingerprint).toMatch(whole ? /^$/ : /^[0-9a-f]{8}$/);
}

// ---------------------------------------------------------------------------

describe('the stored ruling draft, whatever the store holds', () => {
	loaderProperties({
		load: loadRulingDraft,
		save: (draft, store) => saveRulingDraft(draft, store),
		check: (draft) => checkDraft(draft, false),
		stored: storedTogether(
			storedUnder(RULING_DRAFT_KEY, recordText(shapedDraft, validOpenDraft.map((draft) => JSON.stringify(draft)))),
			storedTimer
		),
		valid: validOpenDraft,
		beside: storedTimer
	});

	it('opens with the stored timer’s round in place of a round it can’t use', () => {
		fc.assert(
			fc.property(storedTimer, fc.constantFrom(null, undefined, true, [3], { n: 3 }), (timer, round) => {
				const store = new MemoryStore({ ...timer, [RULING_DRAFT_KEY]: jsonText({ mode: 'memo', round }) });
				expect(loadRulingDraft(store).round).toBe(String(storedTimerRound(store)));
			})
		);
	});
});

describe('the stored ruling log, whatever the store holds', () => {
	loaderProperties({
		load: loadRulingLog,
		save: (loaded, store) => saveRulingLog(loaded.entries, loaded, store),
		check: checkLog,
		stored: storedLogTexts,
		valid: fc.array(validRecord, { maxLength: 4 }).map(readable),
		beside: storedTimer,
		// What could not be read is kept aside once, under its backup key; the entries come back.
		kept: (loaded: LoadedLog) => loaded.entries
	});

	it('opens the page from anything stored: the form, each record’s time and summary, the file export', () => {
		fc.assert(
			fc.property(storedLogTexts, (stored) => {
				const report = new RulingReport({ clock: new FakeClock(), store: new MemoryStore(stored), timeZone: 'Asia/Tokyo' });
				checkDraft(report.draft, false);
				for (const record of report.records) {
					if (record.timestamp !== null) expect(clockTime(record.timestamp, report.timeZone)).toMatch(/^\d\d:\d\d$/);
					expect(summarizeRulingRecord(record)).toBeTypeOf('string');
					report.loadIntoForm(record.id);
					checkDraft(report.draft, true);
				}
				expect(rulingsCsv(report.records, report.timeZone)).toBeTypeOf('string');
			})
		);
	});

	it('shows no time for a record stamped beyond any date', () => {
		const store = new MemoryStore({ [RULING_LOG_KEY]: JSON.stringify([{ id: 'r1', text: 'T', timestamp: 1e300 }]) });
		expect(loadRulingLog(store).entries[0]?.record?.timestamp).toBeNull();
	});

	it('saves a record opened in the form again just as it was', () => {
		const anyForm = validDraft(fc.oneof(numberText, typedNumber, fc.constant(null)));
		fc.assert(
			fc.property(anyForm, storedTimer, (draft, timer) => {
				const store = new MemoryStore(timer);
				const first = saveRuling([], draft, null, { now: 1, newId: () => 'r1' });
				saveRulingLog(first.entries, readable([]), store);
				const { entries } = loadRulingLog(store);
				const opened = findRecord(entries, 'r1')?.draft;
				expect(opened).toBeDefined();
				const again = saveRuling(entries, opened!, 'r1', { now: 1 });
				expectSameRecord(again.entries.map((entry) => entry.stored), first.entries.map((entry) => entry.stored));
			})
		);
	});

	it.each([
		{ name: 'a memo saved with its round emptied', draft: { mode: 'memo', round: null, memoText: 'm' } },
		{ name: 'a ruling saved with its extension emptied', draft: { hasExtension: true, extension: null } }
	])('$name keeps the emptied field when loaded back', ({ draft }) => {
		const record = { id: 'r1', type: draft.mode ?? 'ruling', matchType: '', timestamp: 0, text: 'T', tableNumber: '5', draft };
		const store = new MemoryStore({ [TIMER_STATE_KEY]: '{"round":4}', [RULING_LOG_KEY]: JSON.stringify([record]) });
		const [entry] = loadRulingLog(store).entries as [LogEntry];
		expect(entry.record?.draft).toMatchObject(draft);
	});
});

describe('the extended tables read from the stored log', () => {
	/** A round on the counter whose running main timer ends at `end`. */
	const calledAt = (end: number): EndsTimer => ({
		running: true,
		round: 3,
		roundStartedAt: end - 60_000,
		baseSeconds: 60,
		timers: { メインタイマー: { startedAt: end - 60_000, pausedRemaining: null } } as EndsTimer['timers']
	});
	const collate = new Intl.Collator('ja', { numeric: true }).compare;
	const byTable = (a: string, b: string) => collate(a, b) || (a < b ? -1 : a > b ? 1 : 0);

	it('lists each table once, trimmed, extended by a finite time above 0, in the order they end, each end a date', () => {
		fc.assert(
			fc.property(storedExtensionLog, (text) => {
				const feed = new ExtendedTableFeed(new FakeClock(), () => text, extendedTables);
				const tables = feed.tables(3);
				expect(new Set(tables.map((t) => t.table)).size, 'each table once').toBe(tables.length);
				for (const { table, minutes } of tables) {
					expect(table).not.toBe('');
					expect(table).toBe(table.normalize('NFKC').trim());
					expect(minutes, 'minutes').toSatisfy((value: number) => Number.isFinite(value) && value > 0);
				}
				for (const row of tableEnds(calledAt(Date.UTC(2026, 8, 6, 10, 0)), [], () => tables)) {
					if (row.endsAt !== null) expect(new Date(row.endsAt).toISOString()).toMatch(/^\d{4}-/);
				}
				for (const [earlier, later] of tables.slice(1).map((t, i) => [tables[i]!, t] as const)) {
					expect(earlier.minutes < later.minutes || (earlier.minutes === later.minutes && byTable(earlier.table, later.table) < 0)).toBe(true);
				}
			})
		);
	});

	it('shows no end for a table extended past any date', () => {
		const [row] = tableEnds(calledAt(Date.UTC(2026, 8, 6, 10, 0)), [], () => [{ table: '12', minutes: 1e308 }]);
		expect(row?.endsAt).toBeNull();
	});

	it.each([
		{ name: 'two extensions too long to add up', extensions: [1e308, 1e308] },
		{ name: 'an extension shorter than a thousandth of a minute', extensions: [0.0001] }
	])('$name extend no table', ({ extensions }) => {
		const log = extensions.map((extension, i) => ({
			id: `r${i}`,
			type: 'ruling',
			text: '',
			tableNumber: '12',
			draft: { mode: 'ruling', roundType: 'round', round: 3, hasExtension: true, extension }
		}));
		expect(extendedTables(log, 3)).toEqual([]);
	});
});
