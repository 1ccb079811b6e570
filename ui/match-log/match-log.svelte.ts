/**
 * The match log of one match, kept by a table judge turn by turn. Opening it reads the stored
 * record (repaired) and records the current turn at once; every operation changes the record
 * and saves the whole of it, so closing the program mid-turn loses nothing.
 */
import { pageStore, writeStored, type KeyValueStore } from '$lib/storage';
import {
	MATCH_LOG_KEY,
	defaultMatchLogRecord,
	loadMatchLog,
	serialiseMatchLogRecord,
	type MatchLogRecord,
	type Player
} from './match-log-record';
import * as ops from './match-log-ops';
import type { Step } from './match-log-ops';

export const CLEAR_QUESTION = '試合記録を削除しますか？';

/** Asks the user a yes-or-no question; true when they confirm. */
export type Confirm = (question: string) => boolean | Promise<boolean>;

export class MatchLog {
	#record: MatchLogRecord = $state(defaultMatchLogRecord());
	readonly #store: KeyValueStore | null;

	constructor({ store = pageStore() }: { store?: KeyValueStore | null } = {}) {
		this.#store = store;
		this.#record = loadMatchLog(store);
		this.#apply(ops.recordCurrentTurn);
	}

	/** The record as it stands; change it only through the operations. */
	get record(): Readonly<MatchLogRecord> {
		return this.#record;
	}

	get hasPreviousTurn(): boolean {
		return ops.hasPreviousTurn(this.#record);
	}

	nextTurn(): void {
		this.#apply(ops.nextTurn);
	}
	previousTurn(): void {
		this.#apply(ops.previousTurn);
	}
	toggleCheck(position: number): void {
		this.#apply((record) => ops.toggleCheck(record, position));
	}
	changeAbility(row: number, delta: Step): void {
		this.#apply((record) => ops.changeAbility(record, row, delta));
	}
	changeSides(player: Player, delta: Step): void {
		this.#apply((record) => ops.changeSides(record, player, delta));
	}
	changeHand(player: Player, delta: Step): void {
		this.#apply((record) => ops.changeHand(record, player, delta));
	}
	setAbilityRows(delta: Step): void {
		this.#apply((record) => ops.setAbilityRows(record, delta));
	}
	setPlayerName(player: Player, name: string): void {
		this.#apply((record) => ops.setPlayerName(record, player, name));
	}
	setAbilityName(row: number, name: string): void {
		this.#apply((record) => ops.setAbilityName(record, row, name));
	}

	/** Asks first; once confirmed every field returns to its default and that is saved. */
	async clearMatchLog(confirm: Confirm): Promise<boolean> {
		if (!(await confirm(CLEAR_QUESTION))) return false;
		this.#record = defaultMatchLogRecord();
		this.#apply(ops.recordCurrentTurn);
		return true;
	}

	#apply(operation: (record: MatchLogRecord) => void): void {
		operation(this.#record);
		// A refused write leaves the log working in memory.
		writeStored(MATCH_LOG_KEY, serialiseMatchLogRecord(this.#record), this.#store);
	}
}
