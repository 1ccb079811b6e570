import { describe, expect, it } from 'vitest';
import { MemoryStore } from '$lib/testing/fakes';
import {
	MATCH_LOG_KEY,
	defaultMatchLogRecord,
	emptyTurnRecord,
	isEmptyTurn,
	loadMatchLog,
	repairMatchLogRecord,
	serialiseMatchLogRecord,
	type TurnRecord
} from './match-log-record';

const load = (stored: string | null) =>
	loadMatchLog(new MemoryStore(stored === null ? {} : { [MATCH_LOG_KEY]: stored }));

const turn = (fields: Partial<TurnRecord>): TurnRecord => ({ ...emptyTurnRecord(), ...fields });
const F = false;
const T = true;

describe('loading the stored match log', () => {
	it.each([
		{ name: 'nothing stored', stored: null },
		{ name: 'an empty value', stored: '' },
		{ name: 'text that is not JSON', stored: '{"playerName":"後攻",' },
		{ name: 'null', stored: 'null' },
		{ name: 'a number', stored: '42' },
		{ name: 'a string', stored: '"後攻"' },
		{ name: 'a list', stored: '[{"playerName":"後攻"}]' },
		{ name: 'an empty object', stored: '{}' }
	])('$name gives the default record', ({ stored }) => {
		expect(load(stored)).toEqual(defaultMatchLogRecord());
	});

	it('gives the default record when the store cannot be read', () => {
		const store = new MemoryStore({ [MATCH_LOG_KEY]: '{"playerTurn":4}' });
		store.failing = true;
		expect(loadMatchLog(store)).toEqual(defaultMatchLogRecord());
		expect(loadMatchLog(null)).toEqual(defaultMatchLogRecord());
	});

	const defaults = defaultMatchLogRecord();
	it.each([
		{ field: 'playerName', stored: '後攻', loaded: '後攻' },
		{ field: 'playerName', stored: '後攻 ', loaded: '先攻' },
		{ field: 'playerName', stored: 'second', loaded: '先攻' },
		{ field: 'playerName', stored: 1, loaded: '先攻' },
		{ field: 'playerTurn', stored: 7, loaded: 7 },
		{ field: 'playerTurn', stored: 40, loaded: 40 },
		{ field: 'playerTurn', stored: 0, loaded: 1 },
		{ field: 'playerTurn', stored: -3, loaded: 1 },
		{ field: 'playerTurn', stored: '7', loaded: 1 },
		{ field: 'playerTurn', stored: null, loaded: 1 },
		{ field: 'playerTurn', stored: 3.7, loaded: 3 },
		{ field: 'maxReachedTurn', stored: 12, loaded: 12 },
		{ field: 'maxReachedTurn', stored: 0.5, loaded: 1 },
		{ field: 'maxReachedTurn', stored: true, loaded: 1 },
		{ field: 'player1Name', stored: ' 山田 ', loaded: ' 山田 ' },
		{ field: 'player1Name', stored: 12, loaded: '' },
		{ field: 'player2Name', stored: ['佐藤'], loaded: '' },
		{ field: 'abilityCount', stored: 5, loaded: 5 },
		{ field: 'abilityCount', stored: 0, loaded: 2 },
		{ field: 'abilityCount', stored: 1, loaded: 2 },
		{ field: 'abilityCount', stored: -4, loaded: 2 },
		{ field: 'abilityCount', stored: 12, loaded: 8 },
		{ field: 'abilityCount', stored: 4.5, loaded: 4 },
		{ field: 'abilityCount', stored: '5', loaded: 2 },
		{ field: 'aAbilityNames', stored: ['A', 3, null, 'D'], loaded: ['A', '', '', 'D', '', '', '', ''] },
		{ field: 'bAbilityNames', stored: 'A', loaded: defaults.bAbilityNames },
		{
			field: 'bAbilityNames',
			stored: ['1', '2', '3', '4', '5', '6', '7', '8', '9'],
			loaded: ['1', '2', '3', '4', '5', '6', '7', '8']
		},
		{ field: 'checks', stored: [1, 0, 'x', '', null, {}], loaded: [T, F, T, F, F, T] },
		{ field: 'checks', stored: [T, F, T, F, T, F, T, F], loaded: [T, F, T, F, T, F] },
		{ field: 'checks', stored: [F, F, F, F, T, T, F, T], loaded: [F, F, F, F, F, T] },
		{ field: 'checks', stored: [T, T, T, T, F, F, F, F, T, T], loaded: [T, T, T, T, F, F] },
		{ field: 'checks', stored: [T, F, T], loaded: [T, F, T, F, F, F] },
		{ field: 'checks', stored: [F, F, F, F, F, F, T], loaded: [F, F, F, F, F, F] },
		{ field: 'checks', stored: 'all', loaded: [F, F, F, F, F, F] },
		{ field: 'abilities', stored: [1, '2', null, 8], loaded: [1, 0, 0, 8, 0, 0, 0, 0] },
		{ field: 'abilities', stored: [9, -1, 2.5], loaded: [8, 0, 2, 0, 0, 0, 0, 0] },
		{ field: 'remainingSides', stored: [3], loaded: [3, 6] },
		{ field: 'remainingSides', stored: ['3', null], loaded: [6, 6] },
		{ field: 'remainingSides', stored: [9, -2], loaded: [6, 0] },
		{ field: 'remainingSides', stored: 4, loaded: [6, 6] },
		{ field: 'handCounts', stored: [0, 23], loaded: [0, 23] },
		{ field: 'handCounts', stored: [-1, 'x'], loaded: [0, 6] },
		{ field: 'handCounts', stored: [4.9], loaded: [4, 6] }
	])('$field stored as $stored loads as $loaded', ({ field, stored, loaded }) => {
		const record = repairMatchLogRecord({ [field]: stored });
		// Whose turn it is is stored under its old name.
		const loadedField = field === 'playerName' ? 'turnSide' : field;
		expect(record).toEqual({ ...defaults, [loadedField]: loaded });
	});

	it.each([
		{ name: 'a turn record', stored: { checks: [T, F, F, F, F, T], abilities: [2], sides: [5, 4], handCount: 7 }, loaded: turn({ checks: [T, F, F, F, F, T], abilities: [2, 0, 0, 0, 0, 0, 0, 0], sides: [5, 4], handCount: 7 }) },
		{ name: 'eight checks', stored: { checks: [F, F, F, F, T, T, T, T] }, loaded: turn({ checks: [F, F, F, F, T, T] }) },
		{ name: 'no checks list', stored: { checks: 'yes', handCount: 2 }, loaded: turn({ handCount: 2 }) },
		{ name: 'wrong types', stored: { abilities: ['1'], sides: [null, '2'], handCount: '3' }, loaded: turn({}) },
		{ name: 'out of range', stored: { abilities: [12, -1], sides: [7, -1], handCount: -5 }, loaded: turn({ abilities: [8, 0, 0, 0, 0, 0, 0, 0], sides: [6, 0] }) },
		{ name: 'null', stored: null, loaded: turn({}) },
		{ name: 'a number', stored: 5, loaded: turn({}) },
		{ name: 'a list', stored: [T, T], loaded: turn({}) }
	])('a history entry that is $name is repaired', ({ stored, loaded }) => {
		const record = repairMatchLogRecord({ aMemory: [stored], bMemory: [null, stored] });
		expect(record.aMemory[0]).toEqual(loaded);
		expect(record.bMemory[1]).toEqual(loaded);
		expect(record.aMemory.slice(1)).toEqual(Array.from({ length: 14 }, emptyTurnRecord));
	});

	it.each([
		{ name: 'not a list', stored: { 0: { handCount: 3 } }, first: 0, last: 0 },
		{ name: 'short', stored: [{ handCount: 3 }], first: 3, last: 0 },
		{ name: 'past fifteen turns', stored: Array.from({ length: 22 }, (_, i) => ({ handCount: i + 1 })), first: 1, last: 15 }
	])('a history that is $name holds fifteen turns', ({ stored, first, last }) => {
		const record = repairMatchLogRecord({ aMemory: stored });
		expect(record.aMemory).toHaveLength(15);
		expect([record.aMemory[0]?.handCount, record.aMemory[14]?.handCount]).toEqual([first, last]);
		expect(record.bMemory).toEqual(defaults.bMemory);
	});

	it('keeps the other fields when one is broken', () => {
		const record = repairMatchLogRecord({
			playerName: '後攻',
			playerTurn: 'three',
			player1Name: '山田',
			remainingSides: [2, 5],
			handCounts: { 0: 1 }
		});
		expect(record).toMatchObject({
			turnSide: '後攻',
			playerTurn: 1,
			player1Name: '山田',
			remainingSides: [2, 5],
			handCounts: [6, 6]
		});
	});
});

describe('saving the match log', () => {
	it('writes every field in order and reads back the same record', () => {
		const record = defaultMatchLogRecord();
		record.turnSide = '後攻';
		record.playerTurn = 4;
		record.maxReachedTurn = 4;
		record.aMemory[2] = turn({ checks: [T, F, F, F, F, T], handCount: 5, sides: [4, 6] });
		const text = serialiseMatchLogRecord(record);
		expect(Object.keys(JSON.parse(text) as object)).toEqual([
			'playerName',
			'playerTurn',
			'maxReachedTurn',
			'player1Name',
			'player2Name',
			'abilityCount',
			'aAbilityNames',
			'bAbilityNames',
			'aMemory',
			'bMemory',
			'checks',
			'abilities',
			'remainingSides',
			'handCounts'
		]);
		expect(Object.keys((JSON.parse(text) as { aMemory: [object] }).aMemory[0])).toEqual([
			'checks',
			'abilities',
			'sides',
			'handCount'
		]);
		expect(load(text)).toEqual(record);
	});

	it('drops turns past fifteen on the way back, and turns without a record load empty', () => {
		const record = defaultMatchLogRecord();
		record.aMemory[16] = turn({ handCount: 4 });
		const saved = JSON.parse(serialiseMatchLogRecord(record)) as { aMemory: unknown[] };
		expect(saved.aMemory).toHaveLength(17);
		expect(saved.aMemory[15]).toBeNull();
		expect(load(JSON.stringify(saved)).aMemory).toEqual(defaultMatchLogRecord().aMemory);
	});
});

describe('empty turns', () => {
	it.each([
		{ turn: emptyTurnRecord(), empty: true },
		{ turn: turn({ sides: [0, 3] }), empty: true },
		{ turn: { ...emptyTurnRecord(), handCount: undefined } as unknown as TurnRecord, empty: true },
		{ turn: turn({ handCount: 1 }), empty: false },
		{ turn: turn({ checks: [F, F, F, F, F, T] }), empty: false },
		{ turn: turn({ abilities: [0, 0, 0, 0, 0, 0, 0, 1] }), empty: false }
	])('%# is empty: $empty', ({ turn, empty }) => {
		expect(isEmptyTurn(turn)).toBe(empty);
	});
});
