/**
 * What a table judge does to the match log, as operations on the record itself. Each changes
 * the record in place and then writes the current values into the current turn's record, so
 * that record always equals what is on screen and moving to another turn never loses an edit.
 */
import {
	ABILITY_SLOTS,
	CHECK_COUNT,
	DECK_CHECKED,
	FIRST,
	MAX_ABILITY_USES,
	MAX_PRIZES,
	MIN_ABILITY_ROWS,
	SECOND,
	emptyTurnRecord,
	isEmptyTurn,
	playerOf,
	type MatchLogRecord,
	type Player,
	type Side,
	type TurnRecord
} from './match-log-record';

export type Step = 1 | -1;

export const historyOf = (record: MatchLogRecord, side: Side) =>
	side === FIRST ? record.aMemory : record.bMemory;

export const abilityNamesOf = (record: MatchLogRecord, side: Side) =>
	side === FIRST ? record.aAbilityNames : record.bAbilityNames;

/** The side's record of a turn, if it has one. */
export const turnRecordOf = (record: MatchLogRecord, side: Side, turn: number): TurnRecord | undefined =>
	historyOf(record, side)[turn - 1] ?? undefined;

/** Stores the current values as the current side's record of the current turn. */
export function recordCurrentTurn(record: MatchLogRecord): void {
	// Turns past the list's end grow it; positions skipped in between stay without a record.
	historyOf(record, record.turnSide)[record.playerTurn - 1] = {
		checks: [...record.checks],
		abilities: [...record.abilities],
		sides: [...record.remainingSides],
		handCount: record.handCounts[playerOf(record.turnSide)]
	};
}

/**
 * Loads a turn's values into the current values. A turn not played yet starts from the same
 * player's previous turn: deck checked carries over and so does the hand count. Prize cards
 * are a running count and stay as they are.
 */
export function enterTurn(record: MatchLogRecord, side: Side, turn: number): void {
	const player = playerOf(side);
	const saved = turnRecordOf(record, side, turn) ?? emptyTurnRecord();
	record.checks = [...saved.checks];
	record.abilities = [...saved.abilities];
	if (!isEmptyTurn(saved)) {
		record.handCounts[player] = saved.handCount;
		return;
	}
	if (turn <= 1) return; // the player's first turn keeps the running hand count
	const previous = turnRecordOf(record, side, turn - 1);
	// A previous turn with no record at all (past the stored fifteen, after a restart) says
	// nothing about the hand: the running count stays rather than dropping to 0.
	if (!previous) return;
	record.checks[DECK_CHECKED] = previous.checks[DECK_CHECKED] === true;
	record.handCounts[player] = previous.handCount;
}

function moveTo(record: MatchLogRecord, side: Side, turn: number): void {
	record.turnSide = side;
	record.playerTurn = turn;
	enterTurn(record, side, turn);
}

export function nextTurn(record: MatchLogRecord): void {
	recordCurrentTurn(record);
	if (record.turnSide === FIRST) {
		moveTo(record, SECOND, record.playerTurn);
	} else {
		const turn = record.playerTurn + 1;
		record.maxReachedTurn = Math.max(record.maxReachedTurn, turn);
		moveTo(record, FIRST, turn);
	}
	recordCurrentTurn(record);
}

/** Whether there is a turn before the current one (there is none at the first player's turn 1). */
export const hasPreviousTurn = (record: MatchLogRecord) =>
	record.turnSide === SECOND || record.playerTurn > 1;

export function previousTurn(record: MatchLogRecord): void {
	recordCurrentTurn(record);
	if (record.turnSide === SECOND) moveTo(record, FIRST, record.playerTurn);
	else if (record.playerTurn > 1) moveTo(record, SECOND, record.playerTurn - 1);
	recordCurrentTurn(record);
}

const isIndex = (value: number, length: number) => Number.isInteger(value) && value >= 0 && value < length;

export function toggleCheck(record: MatchLogRecord, position: number): void {
	if (!isIndex(position, CHECK_COUNT)) return;
	record.checks[position] = !record.checks[position];
	recordCurrentTurn(record);
}

/** Out-of-range results are ignored. */
export function changeAbility(record: MatchLogRecord, row: number, delta: Step): void {
	if (!isIndex(row, ABILITY_SLOTS)) return;
	const uses = (record.abilities[row] ?? 0) + delta;
	if (uses < 0 || uses > MAX_ABILITY_USES) return;
	record.abilities[row] = uses;
	recordCurrentTurn(record);
}

/** Taking a prize card (−1) puts it in the player's hand; putting one back (+1) takes it out. */
export function changeSides(record: MatchLogRecord, player: Player, delta: Step): void {
	const left = record.remainingSides[player] + delta;
	if (left < 0 || left > MAX_PRIZES) return;
	record.remainingSides[player] = left;
	record.handCounts[player] = Math.max(0, record.handCounts[player] - delta);
	recordCurrentTurn(record);
}

export function changeHand(record: MatchLogRecord, player: Player, delta: Step): void {
	if (delta < 0 && record.handCounts[player] <= 0) return;
	record.handCounts[player] += delta;
	recordCurrentTurn(record);
}

/** Rows hidden by a decrease keep their names and counters for when they come back. */
export function setAbilityRows(record: MatchLogRecord, delta: Step): void {
	const rows = record.abilityCount + delta;
	if (rows < MIN_ABILITY_ROWS || rows > ABILITY_SLOTS) return;
	record.abilityCount = rows;
	recordCurrentTurn(record);
}

export function setPlayerName(record: MatchLogRecord, player: Player, name: string): void {
	if (player === 0) record.player1Name = name;
	else record.player2Name = name;
	recordCurrentTurn(record);
}

/** Names the current side's ability of that row; names belong to the player, not the turn. */
export function setAbilityName(record: MatchLogRecord, row: number, name: string): void {
	if (!isIndex(row, ABILITY_SLOTS)) return;
	abilityNamesOf(record, record.turnSide)[row] = name;
	recordCurrentTurn(record);
}
