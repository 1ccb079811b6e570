import { describe, expect, it } from 'vitest';
import { MemoryStore } from '$lib/testing/fakes';
import { TIMER_STATE_KEY } from 'ui/timer/timer-record';
import { draftOf, player, validMemo, validRuling } from './fixtures';
import { newRecordId } from './record-id';
import {
	deleteRulingRecord,
	loadRulingDraft,
	loadRulingLog,
	readableRecords,
	saveRuling,
	saveRulingDraft,
	saveRulingLog
} from './ruling-log';
import {
	RULING_DRAFT_KEY,
	RULING_LOG_BACKUP_PREFIX,
	RULING_LOG_KEY,
	defaultDraft,
	recordEntry,
	type LogEntry
} from './ruling-record';

const NOW = Date.UTC(2026, 8, 6, 1, 0);
const ids = (...list: string[]) => {
	const queue = [...list];
	return () => queue.shift() ?? 'out-of-ids';
};
const recordIds = (entries: LogEntry[]) => entries.map((entry) => entry.record?.id ?? null);

describe('saveRuling', () => {
	const first = saveRuling([], validRuling(), null, { now: NOW, newId: ids('a') });
	const second = saveRuling(first.entries, validMemo({ round: null }), null, { now: NOW + 1, newId: ids('b') });

	it('adds new records at the front with what the draft says', () => {
		expect(second.id).toBe('b');
		expect(recordIds(second.entries)).toEqual(['b', 'a']);
		expect(second.entries[0]?.stored).toEqual({
			id: 'b',
			type: 'memo',
			matchType: '',
			timestamp: NOW + 1,
			text: '卓番: 5\n\nデッキ確認済み',
			tableNumber: '5',
			draft: validMemo({ round: null })
		});
	});

	it('writes the fields in their order and copies the draft', () => {
		const draft = validRuling({ tableNumber: '12 ' });
		const { entries } = saveRuling([], draft, null, { now: NOW, newId: ids('c') });
		draft.players[0]!.name = 'changed later';
		const stored = entries[0]?.stored as Record<string, unknown>;
		expect(Object.keys(stored)).toEqual(['id', 'type', 'matchType', 'timestamp', 'text', 'tableNumber', 'draft']);
		expect(Object.keys(stored.draft as object)).toEqual(Object.keys(defaultDraft(1)));
		expect(stored.tableNumber).toBe('12');
		expect((stored.text as string).split('\n')[0]).toBe('R3｜卓番: 12 ｜延長なし');
		expect(entries[0]?.record?.draft?.players[0]?.name).toBe('A');
	});

	it('updates the edited record in place, keeping its id and position', () => {
		const edited = validRuling({ players: [player('A', '敗北')] });
		const updated = saveRuling(second.entries, edited, 'a', { now: NOW + 60_000, newId: ids('never') });
		expect(updated.id).toBe('a');
		expect(recordIds(updated.entries)).toEqual(['b', 'a']);
		expect(updated.entries[1]?.record).toMatchObject({ id: 'a', timestamp: NOW + 60_000, type: 'ruling' });
		expect(updated.entries[1]?.record?.text).toContain('A選手 敗北');
		expect(updated.entries[0]).toBe(second.entries[0]);
	});

	it('saves the form as a new record when the edited record is gone', () => {
		const without = deleteRulingRecord(second.entries, 'a');
		const saved = saveRuling(without, validRuling(), 'a', { now: NOW, newId: ids('d') });
		expect(saved.id).toBe('d');
		expect(recordIds(saved.entries)).toEqual(['d', 'b']);
	});
});

describe('deleteRulingRecord', () => {
	it('removes the record and keeps entries that are not records', () => {
		const loaded = loadRulingLog(
			new MemoryStore({ [RULING_LOG_KEY]: JSON.stringify([{ id: 'x', text: 'X' }, 42, { id: 'y', text: 'Y' }]) })
		);
		expect(deleteRulingRecord(loaded.entries, 'x').map((entry) => entry.stored)).toEqual([42, { id: 'y', text: 'Y' }]);
	});
});

describe('loadRulingDraft', () => {
	const timer = (round: number) => ({ [TIMER_STATE_KEY]: JSON.stringify({ round }) });

	it.each([
		{ name: 'nothing stored', stored: undefined },
		{ name: 'an empty value', stored: '' },
		{ name: 'not JSON', stored: '{"mode":' },
		{ name: 'an array', stored: '[1,2]' },
		{ name: 'null', stored: 'null' }
	])('$name gives the defaults, with the timer round', ({ stored }) => {
		const store = new MemoryStore({ ...timer(4), ...(stored === undefined ? {} : { [RULING_DRAFT_KEY]: stored }) });
		expect(loadRulingDraft(store)).toEqual(defaultDraft(4));
	});

	it('takes round 1 when the timer was never used', () => {
		expect(loadRulingDraft(new MemoryStore()).round).toBe('1');
	});

	it('gives null fields their defaults and keeps the rest', () => {
		const stored = { ...validRuling({ mode: 'memo', round: null, extension: null, hasExtension: true }), players: null };
		const store = new MemoryStore({ ...timer(6), [RULING_DRAFT_KEY]: JSON.stringify(stored) });
		expect(loadRulingDraft(store)).toEqual(
			validRuling({ mode: 'memo', round: '6', extension: '3', hasExtension: true, players: [player('')] })
		);
	});

	it('repairs fields of the wrong type', () => {
		const stored = {
			mode: 'chat',
			roundType: 1,
			round: { n: 3 },
			tableNumber: 12,
			extension: true,
			hasExtension: 'yes',
			players: [null, { name: 7, penalty: '警告', note: ['x'] }, 'A', {}, { name: 'fifth' }],
			classification: ['1-5 処理忘れ'],
			customClassification: null,
			incident: 5,
			remedy: {},
			memoText: false
		};
		const store = new MemoryStore({ ...timer(2), [RULING_DRAFT_KEY]: JSON.stringify(stored) });
		expect(loadRulingDraft(store)).toEqual(
			draftOf({ round: '2', players: [player(''), player('', '警告'), player(''), player('')] })
		);
	});

	it('keeps typed numbers and empty players lists', () => {
		const store = new MemoryStore({
			[RULING_DRAFT_KEY]: JSON.stringify({ round: 0, extension: 2.5, players: [], roundType: 'tournament' })
		});
		expect(loadRulingDraft(store)).toMatchObject({ round: 0, extension: 2.5, players: [player('')], roundType: 'tournament' });
	});

	it('round-trips through saveRulingDraft with all twelve fields', () => {
		const store = new MemoryStore();
		const draft = validRuling({ hasExtension: true, extension: 5, incident: '事象' });
		saveRulingDraft(draft, store);
		expect(Object.keys(JSON.parse(store.values.get(RULING_DRAFT_KEY)!) as object)).toHaveLength(12);
		expect(loadRulingDraft(store)).toEqual(draft);
	});
});

describe('loadRulingLog', () => {
	const record = { id: 'r1', type: 'ruling', matchType: 'R1', timestamp: NOW, text: 'T', tableNumber: '3' };

	it.each([
		{ name: 'nothing stored', stored: undefined, unreadable: false },
		{ name: 'an empty value', stored: '', unreadable: false },
		{ name: 'an empty list', stored: '[]', unreadable: false },
		{ name: 'not JSON', stored: '[{"id":', unreadable: true },
		{ name: 'an object', stored: '{"id":"r1"}', unreadable: true },
		{ name: 'null', stored: 'null', unreadable: true }
	])('$name reads as an empty log', ({ stored, unreadable }) => {
		const loaded = loadRulingLog(new MemoryStore(stored === undefined ? {} : { [RULING_LOG_KEY]: stored }));
		expect(loaded.entries).toEqual([]);
		expect(loaded.unreadable).toBe(unreadable ? stored : null);
	});

	it('reads records, repairs their fields and keeps what is no record', () => {
		const stored = [
			record,
			{ id: 'r2', text: 'old', draft: 'broken', timestamp: 'noon', tableNumber: 9 },
			{ id: '', text: 'no id' },
			{ id: 'r3' },
			'junk',
			{ ...record, id: 'r4', draft: { mode: 'memo', round: null, memoText: 'm' } }
		];
		const loaded = loadRulingLog(
			new MemoryStore({ [RULING_LOG_KEY]: JSON.stringify(stored), [TIMER_STATE_KEY]: '{"round":5}' })
		);
		expect(loaded.entries.map((entry) => entry.stored)).toEqual(stored);
		expect(readableRecords(loaded.entries)).toEqual([
			record,
			{ id: 'r2', type: '', matchType: '', timestamp: null, text: 'old', tableNumber: '' },
			{ ...record, id: 'r4', draft: draftOf({ mode: 'memo', round: null, memoText: 'm' }) }
		]);
		expect(loaded.unreadable).not.toBeNull();
	});
});

describe('the backup of an unreadable log', () => {
	const backups = (store: MemoryStore) =>
		[...store.values].filter(([key]) => key.startsWith(RULING_LOG_BACKUP_PREFIX)).map(([, value]) => value);

	it.each([
		{ name: 'text that is not JSON', stored: '[{"id":"r1","text":"A"},' },
		{ name: 'JSON that is not a list', stored: '{"records":[]}' },
		{ name: 'a list with entries that are not records', stored: '[{"id":"r1","text":"A"},"junk"]' }
	])('keeps $name under a backup key before the first write, once', ({ stored }) => {
		const store = new MemoryStore({ [RULING_LOG_KEY]: stored });
		let loaded = loadRulingLog(store);
		const saved = saveRuling(loaded.entries, validRuling(), null, { now: NOW, newId: ids('n1') });
		expect(saveRulingLog(saved.entries, loaded, store)).toBe(true);
		expect(backups(store)).toEqual([stored]);

		// The next visit finds the kept junk again: the backup made for it is not repeated.
		loaded = loadRulingLog(store);
		const again = saveRuling(loaded.entries, validRuling(), null, { now: NOW, newId: ids('n2') });
		saveRulingLog(again.entries, loaded, store);
		expect(backups(store)).toEqual([stored]);
	});

	it('makes no backup of a readable log', () => {
		const store = new MemoryStore({ [RULING_LOG_KEY]: '[{"id":"r1","text":"A"}]' });
		const loaded = loadRulingLog(store);
		saveRulingLog([recordEntry({ id: 'n', type: 'memo', matchType: '', timestamp: NOW, text: 'x', tableNumber: '1' }), ...loaded.entries], loaded, store);
		expect(backups(store)).toEqual([]);
	});

	it('leaves the stored log alone when the backup cannot be written', () => {
		const store = new MemoryStore({ [RULING_LOG_KEY]: 'garbage' });
		const loaded = loadRulingLog(store);
		store.setItem = (key: string, value: string) => {
			if (key.startsWith(RULING_LOG_BACKUP_PREFIX)) throw new Error('storage is full');
			store.values.set(key, value);
		};
		expect(saveRulingLog([], loaded, store)).toBe(false);
		expect(store.values.get(RULING_LOG_KEY)).toBe('garbage');
	});
});

describe('newRecordId', () => {
	const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

	it.each([
		{ name: 'all bits set', fill: 0xff, id: 'ffffffff-ffff-4fff-bfff-ffffffffffff' },
		{ name: 'no bits set', fill: 0x00, id: '00000000-0000-4000-8000-000000000000' }
	])('sets the version and variant bits ($name)', ({ fill, id }) => {
		expect(newRecordId((bytes) => bytes.fill(fill))).toBe(id);
	});

	it('makes distinct version-4 ids from the system source', () => {
		const made = Array.from({ length: 200 }, () => newRecordId());
		for (const id of made) expect(id).toMatch(UUID_V4);
		expect(new Set(made).size).toBe(made.length);
	});
});
