import { describe, expect, it } from 'vitest';
import { MemoryStore } from '$lib/testing/fakes';
import {
	MATCH_LOG_KEY,
	defaultMatchLogRecord,
	emptyTurnRecord,
	serialiseMatchLogRecord,
	type MatchLogRecord,
	type Side,
	type TurnRecord
} from './match-log-record';
import { MatchLog } from './match-log.svelte';
import {
	abilityLabel,
	currentDisplayName,
	deckCheckedEver,
	displayName,
	lastUsedTurn,
	summaryEntries,
	summaryRowCount
} from './match-log-summary';

const F = false;
const T = true;

/** Opens the page on `stored`: the saved text, or the fields of a saved record as the store holds them. */
function open(stored?: Record<string, unknown> | string) {
	const kv = new MemoryStore(
		stored === undefined ? {} : { [MATCH_LOG_KEY]: typeof stored === 'string' ? stored : JSON.stringify(stored) }
	);
	const log = new MatchLog({ store: kv });
	const saved = () => JSON.parse(kv.values.get(MATCH_LOG_KEY) ?? 'null') as MatchLogRecord;
	return { kv, log, saved, reopen: () => new MatchLog({ store: kv }) };
}

const position = (log: MatchLog) => [log.record.turnSide, log.record.playerTurn];
type TurnFields = Partial<Omit<TurnRecord, 'sides'>> & { sides?: number[] };
const turn = (fields: TurnFields): TurnRecord => ({ ...emptyTurnRecord(), ...fields }) as TurnRecord;

/** Fifteen turn records with the ones given at their turn numbers. */
function history(turns: Record<number, TurnFields | undefined>): TurnRecord[] {
	return Array.from({ length: 15 }, (_, index) => turn(turns[index + 1] ?? {}));
}

describe('opening the log', () => {
	it('records the first player turn 1 with six cards at once and saves it', () => {
		const { log, saved } = open();
		expect(position(log)).toEqual(['先攻', 1]);
		expect(log.hasPreviousTurn).toBe(false);
		expect(saved().aMemory[0]).toEqual(turn({ handCount: 6 }));
		expect(saved().bMemory[0]).toEqual(emptyTurnRecord());
	});

	it('restores the turn and values that were on screen', () => {
		const { log, reopen } = open();
		log.nextTurn();
		log.toggleCheck(1);
		log.changeHand(1, -1);
		log.changeSides(0, -1);
		log.changeAbility(1, 1);
		log.setPlayerName(0, '山田');
		const again = reopen();
		expect(again.record).toEqual(log.record);
		expect(again.record).toMatchObject({
			turnSide: '後攻',
			playerTurn: 1,
			checks: [F, T, F, F, F, F],
			abilities: [0, 1, 0, 0, 0, 0, 0, 0],
			remainingSides: [5, 6],
			handCounts: [7, 5],
			player1Name: '山田'
		});
	});

	it('keeps working in memory when the store refuses writes', () => {
		const { kv, log } = open();
		kv.failing = true;
		log.nextTurn();
		log.changeHand(1, 1);
		expect(position(log)).toEqual(['後攻', 1]);
		expect(log.record.handCounts).toEqual([6, 7]);
	});
});

describe('turn order', () => {
	it('steps first player, second player, then the next turn, and back the same way', () => {
		const { log } = open();
		/** The positions reached by `times` presses of one turn button. */
		const walk = (step: () => void, times: number) =>
			Array.from({ length: times }, () => (step(), position(log).join(' ')));
		expect(walk(() => log.nextTurn(), 5)).toEqual(['後攻 1', '先攻 2', '後攻 2', '先攻 3', '後攻 3']);
		expect(log.record.maxReachedTurn).toBe(3);
		expect(walk(() => log.previousTurn(), 6)).toEqual(['先攻 3', '後攻 2', '先攻 2', '後攻 1', '先攻 1', '先攻 1']);
		expect(log.record.maxReachedTurn).toBe(3);
	});

	it('raises the highest turn reached only when moving into a new turn', () => {
		const { log } = open({ playerName: '後攻', playerTurn: 3, maxReachedTurn: 3 });
		log.nextTurn();
		expect([...position(log), log.record.maxReachedTurn]).toEqual(['先攻', 4, 4]);
		log.previousTurn();
		expect([...position(log), log.record.maxReachedTurn]).toEqual(['後攻', 3, 4]);
		expect(summaryRowCount(log.record)).toBe(4);
		log.nextTurn();
		log.nextTurn();
		expect(log.record.maxReachedTurn).toBe(4);
	});

	it('returns to a turn with the same checks and counters', () => {
		const { log } = open();
		log.toggleCheck(0);
		log.toggleCheck(4);
		log.changeAbility(0, 1);
		log.changeAbility(0, 1);
		log.changeHand(0, -1);
		const before = JSON.parse(JSON.stringify(log.record)) as MatchLogRecord;
		log.nextTurn();
		expect(log.record.checks).toEqual([F, F, F, F, F, F]);
		expect(log.record.abilities).toEqual([0, 0, 0, 0, 0, 0, 0, 0]);
		log.previousTurn();
		expect(log.record.checks).toEqual(before.checks);
		expect(log.record.abilities).toEqual(before.abilities);
		expect(log.record.handCounts).toEqual(before.handCounts);
	});
});

describe('entering a turn', () => {
	it.each([
		{
			name: 'a turn not played yet carries deck checked and the hand count over, nothing else',
			aMemory: { 2: { checks: [T, T, T, T, T, T], abilities: [3, 1], handCount: 5 } },
			from: ['後攻', 2],
			handCounts: [9, 4],
			checks: [F, F, F, F, F, T],
			abilities: [0, 0],
			hands: [5, 4]
		},
		{
			name: 'without deck checked in the previous turn it stays clear',
			aMemory: { 2: { checks: [T, F, F, F, F, F], handCount: 3 } },
			from: ['後攻', 2],
			handCounts: [9, 4],
			checks: [F, F, F, F, F, F],
			abilities: [0, 0],
			hands: [3, 4]
		},
		{
			name: 'a recorded turn takes its own values',
			aMemory: { 2: { checks: [F, F, F, F, F, T], handCount: 5 }, 3: { checks: [F, T, F, F, F, F], abilities: [0, 2], handCount: 2 } },
			from: ['後攻', 2],
			handCounts: [9, 4],
			checks: [F, T, F, F, F, F],
			abilities: [0, 2],
			hands: [2, 4]
		},
		{
			name: 'a turn recorded with nothing and no cards counts as not played',
			aMemory: { 2: { checks: [F, F, F, F, F, T], handCount: 8 }, 3: { sides: [2, 2] } },
			from: ['後攻', 2],
			handCounts: [9, 4],
			checks: [F, F, F, F, F, T],
			abilities: [0, 0],
			hands: [8, 4]
		},
		{
			name: 'an empty previous turn gives an empty hand',
			aMemory: {},
			from: ['後攻', 2],
			handCounts: [9, 4],
			checks: [F, F, F, F, F, F],
			abilities: [0, 0],
			hands: [0, 4]
		}
	])('$name', ({ aMemory, from, handCounts, checks, abilities, hands }) => {
		const { log } = open({
			playerName: from[0] as Side,
			playerTurn: from[1] as number,
			maxReachedTurn: 3,
			aMemory: history(aMemory),
			handCounts: handCounts as [number, number]
		});
		log.nextTurn();
		expect(position(log)).toEqual(['先攻', 3]);
		expect(log.record.checks).toEqual(checks);
		expect(log.record.abilities.slice(0, 2)).toEqual(abilities);
		expect(log.record.handCounts).toEqual(hands);
	});

	it.each([
		{ name: 'fresh log', stored: undefined, hands: [6, 6] },
		{ name: 'counts changed during the first player turn 1', stored: { handCounts: [4, 9] as [number, number] }, hands: [4, 9] },
		{ name: 'second player with no cards', stored: { handCounts: [6, 0] as [number, number] }, hands: [6, 0] }
	])('the second player turn 1, not played yet, keeps the running hand count ($name)', ({ stored, hands }) => {
		const { log, saved } = open(stored);
		log.nextTurn();
		expect(position(log)).toEqual(['後攻', 1]);
		expect(log.record.handCounts).toEqual(hands);
		expect(saved().bMemory[0]?.handCount).toBe(hands[1]);
	});

	it('gives a turn past fifteen whose previous turn was lost on reopening the running hand count', () => {
		const { log } = open({ playerName: '先攻', playerTurn: 17, maxReachedTurn: 17, handCounts: [3, 7] });
		log.nextTurn();
		expect(position(log)).toEqual(['後攻', 17]);
		expect(log.record.handCounts).toEqual([3, 7]);
		expect(log.record.checks).toEqual([F, F, F, F, F, F]);
	});

	it('takes the current prize counts into every turn it passes, also backwards', () => {
		const { log } = open({ playerName: '先攻', playerTurn: 5, maxReachedTurn: 5 });
		log.changeSides(1, -1);
		log.changeSides(1, -1);
		for (let i = 0; i < 6; i++) log.previousTurn();
		expect(position(log)).toEqual(['先攻', 2]);
		const { aMemory, bMemory } = log.record;
		for (const t of [2, 3, 4, 5]) expect(aMemory[t - 1]?.sides, `first player turn ${t}`).toEqual([6, 4]);
		for (const t of [2, 3, 4]) expect(bMemory[t - 1]?.sides, `second player turn ${t}`).toEqual([6, 4]);
		expect(log.record.remainingSides).toEqual([6, 4]);
	});
});

describe('turns past fifteen', () => {
	it('live in the history while open and are gone after reopening, the current values are not', () => {
		const { log, reopen, saved } = open({
			playerName: '後攻',
			playerTurn: 15,
			maxReachedTurn: 15,
			aMemory: history({ 15: { handCount: 6 } })
		});
		log.nextTurn();
		log.toggleCheck(2);
		log.changeHand(0, 1);
		expect(log.record.aMemory[15]).toMatchObject({ checks: [F, F, T, F, F, F], handCount: 7 });
		log.nextTurn();
		log.changeHand(1, -1);
		expect(saved().aMemory).toHaveLength(16);
		expect(saved().bMemory).toHaveLength(16);

		const again = reopen();
		expect(again.record.aMemory).toHaveLength(15);
		expect([again.record.turnSide, again.record.playerTurn, again.record.handCounts]).toEqual(['後攻', 16, [7, 5]]);
		expect(summaryEntries(again.record)[0]).toEqual({
			turn: 16,
			current: true,
			players: [emptyTurnRecord(), turn({ handCount: 5 })]
		});
	});
});

describe('counters and their limits', () => {
	it.each([
		{ name: 'prize cards: taking one adds a card to the hand', sides: [6, 6], hands: [6, 6], player: 0, delta: -1, after: [[5, 6], [7, 6]] },
		{ name: 'prize cards: putting one back takes a card out', sides: [3, 4], hands: [2, 5], player: 1, delta: 1, after: [[3, 5], [2, 4]] },
		{ name: 'prize cards: at 6 no increase', sides: [6, 6], hands: [6, 6], player: 0, delta: 1, after: [[6, 6], [6, 6]] },
		{ name: 'prize cards: at 0 no decrease, hand untouched', sides: [6, 0], hands: [6, 9], player: 1, delta: -1, after: [[6, 0], [6, 9]] },
		{ name: 'prize cards: putting back with an empty hand', sides: [2, 6], hands: [0, 6], player: 0, delta: 1, after: [[3, 6], [0, 6]] }
	])('$name', ({ sides, hands, player, delta, after }) => {
		const { log } = open({ remainingSides: sides as [number, number], handCounts: hands as [number, number] });
		log.changeSides(player as 0 | 1, delta as 1 | -1);
		expect([log.record.remainingSides, log.record.handCounts]).toEqual(after);
	});

	it.each([
		{ hand: 0, delta: -1, after: 0 },
		{ hand: 1, delta: -1, after: 0 },
		{ hand: 0, delta: 1, after: 1 },
		{ hand: 60, delta: 1, after: 61 }
	])('hand count $hand changed by $delta is $after', ({ hand, delta, after }) => {
		const { log } = open({ handCounts: [6, hand] });
		log.changeHand(1, delta as 1 | -1);
		expect(log.record.handCounts).toEqual([6, after]);
	});

	it.each([
		{ uses: 0, delta: -1, after: 0 },
		{ uses: 0, delta: 1, after: 1 },
		{ uses: 7, delta: 1, after: 8 },
		{ uses: 8, delta: 1, after: 8 },
		{ uses: 8, delta: -1, after: 7 }
	])('ability counter $uses changed by $delta is $after', ({ uses, delta, after }) => {
		const { log } = open({ abilities: [0, 0, 0, uses] });
		log.changeAbility(3, delta as 1 | -1);
		expect(log.record.abilities[3]).toBe(after);
	});

	it.each([
		{ rows: 2, delta: -1, after: 2 },
		{ rows: 2, delta: 1, after: 3 },
		{ rows: 8, delta: 1, after: 8 },
		{ rows: 8, delta: -1, after: 7 }
	])('ability rows $rows changed by $delta are $after', ({ rows, delta, after }) => {
		const { log } = open({ abilityCount: rows });
		log.setAbilityRows(delta as 1 | -1);
		expect(log.record.abilityCount).toBe(after);
	});

	it('keeps names and counters of rows hidden and shown again', () => {
		const { log } = open({ abilityCount: 4 });
		log.setAbilityName(3, 'ふしぎなアメ');
		log.changeAbility(3, 1);
		log.setAbilityRows(-1);
		log.setAbilityRows(-1);
		log.setAbilityRows(1);
		log.setAbilityRows(1);
		expect([log.record.aAbilityNames[3], log.record.abilities[3]]).toEqual(['ふしぎなアメ', 1]);
	});

	it.each([-1, 6, 2.5, Number.NaN])('ignores check position %s', (positionOutside) => {
		const { log } = open();
		log.toggleCheck(positionOutside);
		expect(log.record.checks).toEqual([F, F, F, F, F, F]);
	});

	it('records every change in the current turn and saves it', () => {
		const { log, saved } = open({ playerName: '後攻', playerTurn: 2, maxReachedTurn: 2 });
		log.toggleCheck(5);
		log.toggleCheck(3);
		log.toggleCheck(3);
		log.changeAbility(1, 1);
		log.changeSides(0, -1);
		log.changeHand(1, 1);
		expect(saved().bMemory[1]).toEqual(
			turn({ checks: [F, F, F, F, F, T], abilities: [0, 1, 0, 0, 0, 0, 0, 0], sides: [5, 6], handCount: 7 })
		);
		expect(saved().handCounts).toEqual([7, 7]);
	});
});

describe('names', () => {
	it('show the side when empty or blank and belong to their player across turns', () => {
		const { log } = open();
		expect([displayName(log.record, 0), displayName(log.record, 1)]).toEqual(['先攻', '後攻']);
		log.setPlayerName(0, '\u3000山田 ');
		log.setPlayerName(1, ' \u3000 ');
		expect([currentDisplayName(log.record), displayName(log.record, 1)]).toEqual(['山田', '後攻']);
		log.setAbilityName(0, ' テラスタル ');
		expect([abilityLabel(log.record, 0), abilityLabel(log.record, 1)]).toEqual(['テラスタル', '特性 2']);
		log.nextTurn();
		expect([currentDisplayName(log.record), abilityLabel(log.record, 0)]).toEqual(['後攻', '特性 1']);
		log.setAbilityName(0, 'かがやく');
		log.previousTurn();
		expect(abilityLabel(log.record, 0)).toBe('テラスタル');
		expect(log.record.bAbilityNames[0]).toBe('かがやく');
	});
});

describe('summary', () => {
	it('has the single turn 1 entry on a fresh log', () => {
		const { log } = open();
		expect(summaryEntries(log.record)).toEqual([
			{ turn: 1, current: true, players: [turn({ handCount: 6 }), emptyTurnRecord()] }
		]);
	});

	it.each([
		{ name: 'nothing recorded', aMemory: {}, bMemory: {}, max: 1, last: 1, rows: 1 },
		{ name: 'a recorded turn beyond the highest reached', aMemory: { 6: { handCount: 2 } }, bMemory: {}, max: 3, last: 6, rows: 6 },
		{ name: 'only prize counts do not make a turn used', aMemory: { 6: { sides: [1, 1] } }, bMemory: { 4: { checks: [T] } }, max: 2, last: 4, rows: 4 },
		{ name: 'the highest reached beyond the recorded', aMemory: {}, bMemory: { 2: { abilities: [1] } }, max: 9, last: 2, rows: 9 }
	])('row count with $name', ({ aMemory, bMemory, max, last, rows }) => {
		const record = { ...defaultMatchLogRecord(), aMemory: history(aMemory), bMemory: history(bMemory), maxReachedTurn: max };
		expect([lastUsedTurn(record), summaryRowCount(record)]).toEqual([last, rows]);
		expect(summaryEntries(record).map((entry) => entry.turn)).toEqual(
			Array.from({ length: rows }, (_, index) => rows - index)
		);
	});

	it('tells whether a player ever checked the deck', () => {
		const record = { ...defaultMatchLogRecord(), bMemory: history({ 9: { checks: [F, F, F, F, F, T] } }) };
		expect([deckCheckedEver(record, 0), deckCheckedEver(record, 1)]).toEqual([false, true]);
	});
});

describe('clearing the log', () => {
	function played() {
		const opened = open();
		const { log } = opened;
		log.setPlayerName(0, '山田');
		log.setAbilityRows(1);
		log.setAbilityName(2, 'X');
		log.changeSides(0, -1);
		log.nextTurn();
		log.nextTurn();
		log.toggleCheck(0);
		return opened;
	}

	it('changes nothing when not confirmed', async () => {
		const { log, saved } = played();
		const before = saved();
		const questions: string[] = [];
		expect(await log.clearMatchLog((question) => (questions.push(question), false))).toBe(false);
		expect(questions).toEqual(['試合記録を削除しますか？']);
		expect(saved()).toEqual(before);
		expect(position(log)).toEqual(['先攻', 2]);
	});

	it('returns every field to its default and writes that once confirmed', async () => {
		const { log, saved, kv } = played();
		expect(await log.clearMatchLog(() => Promise.resolve(true))).toBe(true);
		const fresh = open().log.record;
		expect(log.record).toEqual(fresh);
		expect(saved()).toEqual(JSON.parse(serialiseMatchLogRecord(fresh)));
		expect(kv.values.has(MATCH_LOG_KEY)).toBe(true);
	});
});
