/**
 * What the match log page reads off the record besides the raw values: display names, ability
 * labels and the turn-by-turn summary.
 */
import {
	DECK_CHECKED,
	FIRST,
	SECOND,
	STORED_TURNS,
	emptyTurnRecord,
	isEmptyTurn,
	sideOf,
	type MatchLogRecord,
	type Player,
	type Side,
	type TurnRecord
} from './match-log-record';
import { abilityNamesOf, historyOf, turnRecordOf } from './match-log-ops';

/** The five once-per-turn actions as the summary labels them; deck checked shows as a badge. */
export const CHECK_LABELS = ['エネルギー', 'サポート', 'スタジアム貼る', 'スタジアム使う', 'にげる', 'デッキ確認済み'];
export const SHORT_CHECK_LABELS = ['エネ', 'サポ', 'スタ貼', 'スタ使', 'にげる'];

/** Surrounding whitespace, the full-width space included. */
const trimmed = (text: string) => text.replace(/^[\s\u3000]+|[\s\u3000]+$/g, '');

export function displayName(record: MatchLogRecord, player: Player): string {
	const name = trimmed(player === 0 ? record.player1Name : record.player2Name);
	return name || sideOf(player);
}

export const currentDisplayName = (record: MatchLogRecord) =>
	displayName(record, record.turnSide === FIRST ? 0 : 1);

export function abilityLabel(record: MatchLogRecord, row: number): string {
	return trimmed(abilityNamesOf(record, record.turnSide)[row] ?? '') || `特性 ${row + 1}`;
}

const SIDES: Side[] = [FIRST, SECOND];

/** The highest turn up to the stored fifteen that either player has recorded anything in; else 1. */
export function lastUsedTurn(record: MatchLogRecord): number {
	for (let turn = STORED_TURNS; turn > 1; turn--) {
		const used = SIDES.some((side) => {
			const saved = turnRecordOf(record, side, turn);
			return saved !== undefined && !isEmptyTurn(saved);
		});
		if (used) return turn;
	}
	return 1;
}

export const summaryRowCount = (record: MatchLogRecord) => Math.max(lastUsedTurn(record), record.maxReachedTurn);

export const deckCheckedEver = (record: MatchLogRecord, player: Player) =>
	historyOf(record, sideOf(player)).some((turn) => turn?.checks[DECK_CHECKED] === true);

export interface SummaryEntry {
	turn: number;
	/** The first player's record of that turn, then the second's (the empty record where none). */
	players: [TurnRecord, TurnRecord];
	current: boolean;
}

/** One entry per turn, newest first. */
export function summaryEntries(record: MatchLogRecord): SummaryEntry[] {
	const recordOf = (side: Side, turn: number) => turnRecordOf(record, side, turn) ?? emptyTurnRecord();
	const rows = summaryRowCount(record);
	return Array.from({ length: rows }, (_, index) => {
		const turn = rows - index;
		return {
			turn,
			players: [recordOf(FIRST, turn), recordOf(SECOND, turn)],
			current: turn === record.playerTurn
		};
	});
}
