/**
 * The match log's saved record under "quillet:match-log": its shape, its limits, reading it back
 * with every repair and writing it. Anything unreadable loads as the default, silently.
 */
import { isObject } from '$lib/guards';
import { pageStore, readStoredJson, type KeyValueStore } from '$lib/storage';

export const MATCH_LOG_KEY = 'quillet:match-log';

export const FIRST = '先攻';
export const SECOND = '後攻';
export type Side = typeof FIRST | typeof SECOND;
/** Index of a player in the two-entry fields: 0 the first player, 1 the second. */
export type Player = 0 | 1;

export const CHECK_COUNT = 6;
/** The only check carried into the same player's next turn. */
export const DECK_CHECKED = 5;
export const ABILITY_SLOTS = 8;
export const MIN_ABILITY_ROWS = 2;
export const MAX_ABILITY_USES = 8;
export const MAX_PRIZES = 6;
export const DEFAULT_HAND = 6;
/** Turns per side that survive in the store. */
export const STORED_TURNS = 15;
/**
 * The highest turn number a stored record opens at. No match comes near it; a stored number far
 * beyond it would make the summary list that many rows and the history grow to that length.
 */
export const MAX_TURN = 999;

export interface TurnRecord {
	checks: boolean[];
	abilities: number[];
	/** Prize cards left for both players when the turn was last recorded. */
	sides: [number, number];
	/** The hand count of the player whose turn it is. */
	handCount: number;
}

export interface MatchLogRecord {
	/** Whose turn it is (stored as "playerName", the name older versions gave it). */
	turnSide: Side;
	playerTurn: number;
	maxReachedTurn: number;
	player1Name: string;
	player2Name: string;
	abilityCount: number;
	aAbilityNames: string[];
	bAbilityNames: string[];
	/** Entry i is turn i + 1; a hole is a turn with no record. */
	aMemory: (TurnRecord | undefined)[];
	bMemory: (TurnRecord | undefined)[];
	checks: boolean[];
	abilities: number[];
	remainingSides: [number, number];
	handCounts: [number, number];
}

export const playerOf = (side: Side): Player => (side === FIRST ? 0 : 1);
export const sideOf = (player: Player): Side => (player === 0 ? FIRST : SECOND);

const filled = <T>(length: number, make: () => T): T[] => Array.from({ length }, make);

export function emptyTurnRecord(): TurnRecord {
	return {
		checks: filled(CHECK_COUNT, () => false),
		abilities: filled(ABILITY_SLOTS, () => 0),
		sides: [MAX_PRIZES, MAX_PRIZES],
		handCount: 0
	};
}

export function defaultMatchLogRecord(): MatchLogRecord {
	return {
		turnSide: FIRST,
		playerTurn: 1,
		maxReachedTurn: 1,
		player1Name: '',
		player2Name: '',
		abilityCount: MIN_ABILITY_ROWS,
		aAbilityNames: filled(ABILITY_SLOTS, () => ''),
		bAbilityNames: filled(ABILITY_SLOTS, () => ''),
		aMemory: filled(STORED_TURNS, emptyTurnRecord),
		bMemory: filled(STORED_TURNS, emptyTurnRecord),
		checks: filled(CHECK_COUNT, () => false),
		abilities: filled(ABILITY_SLOTS, () => 0),
		remainingSides: [MAX_PRIZES, MAX_PRIZES],
		handCounts: [DEFAULT_HAND, DEFAULT_HAND]
	};
}

/** No check set, every counter 0 and no cards in hand: a turn not played yet looks the same. */
export function isEmptyTurn(turn: TurnRecord): boolean {
	return !turn.checks.some(Boolean) && turn.abilities.every((uses) => uses === 0) && !(turn.handCount > 0);
}

// ---------------------------------------------------------------------------
// Repair

const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** A whole number within the limits; a stored value outside them would leave its buttons stuck. */
const wholeWithin = (value: number, min: number, max: number) => Math.min(max, Math.max(min, Math.trunc(value)));

const counter =
	(fallback: number, max: number) =>
	(value: unknown): number =>
		isNumber(value) ? wholeWithin(value, 0, max) : fallback;

const abilityUses = counter(0, MAX_ABILITY_USES);
const prizesLeft = counter(MAX_PRIZES, MAX_PRIZES);

/** `length` entries made from the stored list (missing entries count as undefined). */
function entries<T>(saved: unknown, length: number, repair: (value: unknown) => T): T[] {
	const list = Array.isArray(saved) ? saved : [];
	return Array.from({ length }, (_, index) => repair(list[index]));
}

const pair = (saved: unknown, repair: (value: unknown) => number) =>
	entries(saved, 2, repair) as [number, number];

/**
 * An older layout kept eight checks; its positions 4 and 5 are gone, so 6 and 7 move up. A
 * shorter list is taken as it is, padded or cut to six.
 */
export function repairChecks(saved: unknown): boolean[] {
	if (!Array.isArray(saved)) return filled(CHECK_COUNT, () => false);
	const list: unknown[] = saved.length >= 8 ? [0, 1, 2, 3, 6, 7].map((index) => saved[index]) : saved;
	return entries(list, CHECK_COUNT, Boolean);
}

export function repairTurnRecord(saved: unknown): TurnRecord {
	if (!isObject(saved)) return emptyTurnRecord();
	return {
		checks: repairChecks(saved.checks),
		abilities: entries(saved.abilities, ABILITY_SLOTS, abilityUses),
		sides: pair(saved.sides, prizesLeft),
		handCount: isNumber(saved.handCount) ? Math.max(0, Math.trunc(saved.handCount)) : 0
	};
}

/** A turn number: whole, at least 1 and at most the highest a record opens at. */
const turnNumber = (value: unknown) => (isNumber(value) && value >= 1 ? wholeWithin(value, 1, MAX_TURN) : 1);

const text = (value: unknown) => (typeof value === 'string' ? value : '');

function abilityRows(value: unknown): number {
	if (!isNumber(value) || value === 0) return MIN_ABILITY_ROWS;
	return wholeWithin(value, MIN_ABILITY_ROWS, ABILITY_SLOTS);
}

/** The record to run with, from whatever was parsed out of the store; each field on its own. */
export function repairMatchLogRecord(saved: unknown): MatchLogRecord {
	if (!isObject(saved)) return defaultMatchLogRecord();
	return {
		turnSide: saved.playerName === SECOND ? SECOND : FIRST,
		playerTurn: turnNumber(saved.playerTurn),
		maxReachedTurn: turnNumber(saved.maxReachedTurn),
		player1Name: text(saved.player1Name),
		player2Name: text(saved.player2Name),
		abilityCount: abilityRows(saved.abilityCount),
		aAbilityNames: entries(saved.aAbilityNames, ABILITY_SLOTS, text),
		bAbilityNames: entries(saved.bAbilityNames, ABILITY_SLOTS, text),
		// Turns past the stored fifteen are dropped here.
		aMemory: entries(saved.aMemory, STORED_TURNS, repairTurnRecord),
		bMemory: entries(saved.bMemory, STORED_TURNS, repairTurnRecord),
		checks: repairChecks(saved.checks),
		abilities: entries(saved.abilities, ABILITY_SLOTS, abilityUses),
		remainingSides: pair(saved.remainingSides, prizesLeft),
		handCounts: pair(saved.handCounts, (value) =>
			isNumber(value) ? Math.max(0, Math.trunc(value)) : DEFAULT_HAND
		)
	};
}

export function loadMatchLog(store: KeyValueStore | null = pageStore()): MatchLogRecord {
	return repairMatchLogRecord(readStoredJson(MATCH_LOG_KEY, store));
}

const serialiseTurn = (turn: TurnRecord | undefined) =>
	turn && {
		checks: [...turn.checks],
		abilities: [...turn.abilities],
		sides: [...turn.sides],
		handCount: turn.handCount
	};

/** The record as saved: its fields in their order; a turn with no record is written as null. */
export function serialiseMatchLogRecord(record: MatchLogRecord): string {
	return JSON.stringify({
		playerName: record.turnSide,
		playerTurn: record.playerTurn,
		maxReachedTurn: record.maxReachedTurn,
		player1Name: record.player1Name,
		player2Name: record.player2Name,
		abilityCount: record.abilityCount,
		aAbilityNames: [...record.aAbilityNames],
		bAbilityNames: [...record.bAbilityNames],
		aMemory: Array.from(record.aMemory, (turn) => serialiseTurn(turn) ?? null),
		bMemory: Array.from(record.bMemory, (turn) => serialiseTurn(turn) ?? null),
		checks: [...record.checks],
		abilities: [...record.abilities],
		remainingSides: [...record.remainingSides],
		handCounts: [...record.handCounts]
	});
}
