import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
	anyString,
	expectSameRecord,
	isBoolean,
	isString,
	listOf,
	loaderProperties,
	loose,
	recordText,
	storedUnder,
	wholeWithin
} from '$lib/testing/loader-properties';
import {
	ABILITY_SLOTS,
	CHECK_COUNT,
	FIRST,
	MATCH_LOG_KEY,
	MAX_ABILITY_USES,
	MAX_PRIZES,
	MAX_TURN,
	MIN_ABILITY_ROWS,
	SECOND,
	STORED_TURNS,
	loadMatchLog,
	serialiseMatchLogRecord,
	type MatchLogRecord,
	type TurnRecord
} from './match-log-record';
import { MatchLog } from './match-log.svelte';
import { summaryEntries } from './match-log-summary';
import { MemoryStore } from '$lib/testing/fakes';

function checkCounters(checks: boolean[], abilities: number[], sides: number[]): void {
	expect(checks, 'checks').toSatisfy(listOf(CHECK_COUNT, isBoolean));
	expect(abilities, 'ability uses').toSatisfy(listOf(ABILITY_SLOTS, wholeWithin(0, MAX_ABILITY_USES)));
	expect(sides, 'prize cards left').toSatisfy(listOf(2, wholeWithin(0, MAX_PRIZES)));
}

function checkTurn(turn: TurnRecord | undefined): void {
	expect(turn, 'every stored turn loads as a record').toBeDefined();
	if (!turn) return;
	expect(Object.keys(turn)).toEqual(['checks', 'abilities', 'sides', 'handCount']);
	checkCounters(turn.checks, turn.abilities, turn.sides);
	expect(turn.handCount, 'a turn’s hand count').toSatisfy(wholeWithin(0));
}

function checkMatchLog(record: MatchLogRecord): void {
	expect([FIRST, SECOND]).toContain(record.turnSide);
	expect(record.playerTurn, 'playerTurn').toSatisfy(wholeWithin(1, MAX_TURN));
	expect(record.maxReachedTurn, 'maxReachedTurn').toSatisfy(wholeWithin(1, MAX_TURN));
	expect(record.player1Name).toBeTypeOf('string');
	expect(record.player2Name).toBeTypeOf('string');
	expect(record.abilityCount, 'abilityCount').toSatisfy(wholeWithin(MIN_ABILITY_ROWS, ABILITY_SLOTS));
	expect(record.aAbilityNames, 'aAbilityNames').toSatisfy(listOf(ABILITY_SLOTS, isString));
	expect(record.bAbilityNames, 'bAbilityNames').toSatisfy(listOf(ABILITY_SLOTS, isString));
	for (const memory of [record.aMemory, record.bMemory]) {
		expect(memory).toHaveLength(STORED_TURNS);
		memory.forEach(checkTurn);
	}
	checkCounters(record.checks, record.abilities, record.remainingSides);
	expect(record.handCounts, 'cards in hand').toSatisfy(listOf(2, wholeWithin(0)));
}

const looseCount = (max: number) => loose(fc.integer({ min: -2, max: max + 3 }), fc.double({ min: -2, max: max + 3 }));
const looseList = <T>(entry: fc.Arbitrary<T>, length: number) => loose(fc.array(entry, { maxLength: length + 3 }));
/** Eight entries are an older layout of the checks. */
const looseChecks = loose(fc.array(loose(fc.boolean(), fc.constantFrom(0, 1, '', 'x')), { maxLength: 10 }));

const shapedTurn = loose(
	fc.record(
		{
			checks: looseChecks,
			abilities: looseList(looseCount(MAX_ABILITY_USES), ABILITY_SLOTS),
			sides: looseList(looseCount(MAX_PRIZES), 2),
			handCount: looseCount(60)
		},
		{ requiredKeys: [] }
	),
	fc.constant(null)
);

const shapedRecord = fc.record(
	{
		playerName: loose(fc.constantFrom(FIRST, SECOND, `${SECOND} `)),
		playerTurn: looseCount(40),
		maxReachedTurn: looseCount(40),
		player1Name: loose(anyString),
		player2Name: loose(anyString),
		abilityCount: looseCount(ABILITY_SLOTS),
		aAbilityNames: looseList(loose(anyString), ABILITY_SLOTS),
		bAbilityNames: looseList(loose(anyString), ABILITY_SLOTS),
		aMemory: loose(fc.array(shapedTurn, { maxLength: STORED_TURNS + 3 })),
		bMemory: loose(fc.array(shapedTurn, { maxLength: STORED_TURNS + 3 })),
		checks: looseChecks,
		abilities: looseList(looseCount(MAX_ABILITY_USES), ABILITY_SLOTS),
		remainingSides: looseList(looseCount(MAX_PRIZES), 2),
		handCounts: looseList(looseCount(60), 2)
	},
	{ requiredKeys: [] }
);

const exactly = <T>(entry: fc.Arbitrary<T>, length: number) => fc.array(entry, { minLength: length, maxLength: length });
const checks = exactly(fc.boolean(), CHECK_COUNT);
const abilities = exactly(fc.integer({ min: 0, max: MAX_ABILITY_USES }), ABILITY_SLOTS);
const prizes = fc.tuple(fc.integer({ min: 0, max: MAX_PRIZES }), fc.integer({ min: 0, max: MAX_PRIZES }));
const handCount = fc.nat({ max: 60 });

const validTurn: fc.Arbitrary<TurnRecord> = fc.record({ checks, abilities, sides: prizes, handCount });

const validMatchLog: fc.Arbitrary<MatchLogRecord> = fc.record({
	turnSide: fc.constantFrom(FIRST, SECOND),
	playerTurn: fc.integer({ min: 1, max: 40 }),
	maxReachedTurn: fc.integer({ min: 1, max: 40 }),
	player1Name: anyString,
	player2Name: anyString,
	abilityCount: fc.integer({ min: MIN_ABILITY_ROWS, max: ABILITY_SLOTS }),
	aAbilityNames: exactly(anyString, ABILITY_SLOTS),
	bAbilityNames: exactly(anyString, ABILITY_SLOTS),
	aMemory: exactly(validTurn, STORED_TURNS),
	bMemory: exactly(validTurn, STORED_TURNS),
	checks,
	abilities,
	remainingSides: prizes,
	handCounts: fc.tuple(handCount, handCount)
});

describe('the stored match log, whatever the store holds', () => {
	loaderProperties({
		load: loadMatchLog,
		save: (record, store) => store.setItem(MATCH_LOG_KEY, serialiseMatchLogRecord(record)),
		check: checkMatchLog,
		stored: storedUnder(MATCH_LOG_KEY, recordText(shapedRecord, validMatchLog.map(serialiseMatchLogRecord))),
		valid: validMatchLog
	});

	const storedLog = storedUnder(MATCH_LOG_KEY, recordText(shapedRecord, validMatchLog.map(serialiseMatchLogRecord)));

	it('opens the page and lists its summary from anything stored, and saves what it opened', () => {
		fc.assert(
			fc.property(storedLog, (stored) => {
				const store = new MemoryStore(stored);
				const log = new MatchLog({ store });
				expect(summaryEntries(log.record).length, 'summary rows').toSatisfy(wholeWithin(1, MAX_TURN));
				// Opened again, it shows the same; only turns past the stored fifteen are dropped.
				const reopened = loadMatchLog(store);
				checkMatchLog(reopened);
				const firstTurns = ({ aMemory, bMemory, ...rest }: MatchLogRecord) => ({
					...rest,
					aMemory: aMemory.slice(0, STORED_TURNS),
					bMemory: bMemory.slice(0, STORED_TURNS)
				});
				expectSameRecord(firstTurns(reopened), firstTurns(log.record));
			})
		);
	});

	it.each([
		{ name: 'a turn reached beyond any array', stored: { maxReachedTurn: 1e21 }, turn: 1, rows: MAX_TURN },
		{ name: 'a current turn at the last array index', stored: { playerTurn: 2 ** 32 - 1 }, turn: MAX_TURN, rows: 1 }
	])('$name opens within the turns a record keeps', ({ stored, turn, rows }) => {
		const store = new MemoryStore({ [MATCH_LOG_KEY]: JSON.stringify(stored) });
		const log = new MatchLog({ store });
		expect(log.record.playerTurn).toBe(turn);
		expect(summaryEntries(log.record)).toHaveLength(rows);
		expect(log.record.aMemory).toHaveLength(turn === 1 ? STORED_TURNS : MAX_TURN);
	});
});
