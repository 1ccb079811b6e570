/**
 * The break page's state: the staff names and round range as typed, the multi-break request and
 * the generated rota, plus the entry picked for a swap. Nothing is stored until a rota exists;
 * from then on every change writes the whole record, and a reset removes it.
 */
import { pageStore, removeStored, writeStored, type KeyValueStore } from '$lib/storage';
import {
	BREAK_SCHEDULE_KEY,
	defaultBreakRecord,
	loadBreakState,
	serialiseBreakRecord,
	type BreakEntry,
	type BreakRecord
} from './break-record';
import { buildSchedule, type RandomSource } from './generator';
import { roundCount, roundsOf, wholeRound } from './round-range';
import { breakShareText, roundsView } from './rounds-view';
import { parseStaffNames } from './staff-names';

export interface BreakManagerOptions {
	/** The key-value store; null where there is none. */
	store?: KeyValueStore | null;
	random?: RandomSource;
}

const sameEntry = (a: BreakEntry, b: BreakEntry) => a.name === b.name && a.round === b.round;

export class BreakManager {
	#namesInput = $state('');
	#roundStart = $state(0);
	#roundEnd = $state(0);
	#multiBreak = $state(false);
	#schedule: readonly BreakEntry[] = $state.raw([]);
	#selected: BreakEntry | null = $state.raw(null);

	readonly #store: KeyValueStore | null;
	readonly #random: RandomSource;

	readonly staffList: string[] = $derived(parseStaffNames(this.#namesInput));
	readonly roundCount: number = $derived(roundCount(this.#roundStart, this.#roundEnd));
	readonly canGenerate: boolean = $derived(this.staffList.length > 0 && this.roundCount > 0);
	readonly multiBreakOffered: boolean = $derived(
		this.staffList.length > 0 && this.roundCount > this.staffList.length
	);
	readonly hasSchedule: boolean = $derived(this.#schedule.length > 0);
	readonly roundsView = $derived(roundsView(this.#schedule, this.#roundStart, this.#roundEnd));
	readonly shareText: string = $derived(breakShareText(this.roundsView));

	constructor({ store = pageStore(), random = Math.random }: BreakManagerOptions = {}) {
		this.#store = store;
		this.#random = random;
		this.#apply(loadBreakState(store));
	}

	get namesInput(): string {
		return this.#namesInput;
	}
	set namesInput(value: string) {
		if (value === this.#namesInput) return;
		this.#namesInput = value;
		this.#changed();
	}

	get roundStart(): number {
		return this.#roundStart;
	}
	get roundEnd(): number {
		return this.#roundEnd;
	}

	/** A typed start round; empty or non-numeric input is ignored, fractions dropped, 1…99 kept. */
	setRoundStart(value: unknown): void {
		const round = wholeRound(value);
		if (round === null || round === this.#roundStart) return;
		this.#roundStart = round;
		this.#changed();
	}

	/** A typed end round, read like the start; an end below the start leaves no rounds. */
	setRoundEnd(value: unknown): void {
		const round = wholeRound(value);
		if (round === null || round === this.#roundEnd) return;
		this.#roundEnd = round;
		this.#changed();
	}

	get multiBreak(): boolean {
		return this.#multiBreak;
	}
	set multiBreak(value: boolean) {
		if (value === this.#multiBreak) return;
		this.#multiBreak = value;
		this.#changed();
	}

	get schedule(): readonly BreakEntry[] {
		return this.#schedule;
	}

	get selected(): BreakEntry | null {
		return this.#selected;
	}

	/** A new rota for the current names, range and mode; the old one and the selection go. */
	generateSchedule(): void {
		if (!this.canGenerate) return;
		const rounds = roundsOf(this.#roundStart, this.#roundEnd);
		this.#schedule = buildSchedule(this.staffList, rounds, this.#multiBreak, this.#random);
		this.#selected = null;
		this.#changed();
	}

	/** First tap selects, a second tap on the same entry deselects, a tap on another swaps rounds. */
	tapEntry(entry: BreakEntry): void {
		const selected = this.#selected;
		if (selected === null) {
			this.#selected = { name: entry.name, round: entry.round };
			return;
		}
		this.#selected = null;
		if (sameEntry(selected, entry)) return;
		const from = this.#schedule.findIndex((candidate) => sameEntry(candidate, selected));
		const to = this.#schedule.findIndex((candidate) => sameEntry(candidate, entry));
		if (from < 0 || to < 0) return;
		const schedule = [...this.#schedule];
		schedule[from] = { name: selected.name, round: entry.round };
		schedule[to] = { name: entry.name, round: selected.round };
		this.#schedule = schedule;
		this.#changed();
	}

	isSelected(entry: BreakEntry): boolean {
		return this.#selected !== null && sameEntry(this.#selected, entry);
	}

	/** Everything back to the defaults, and the stored record removed. */
	resetBreaks(): void {
		this.#apply(defaultBreakRecord());
		this.#selected = null;
		removeStored(BREAK_SCHEDULE_KEY, this.#store);
	}

	snapshot(): BreakRecord {
		return {
			namesInput: this.#namesInput,
			roundStart: this.#roundStart,
			roundEnd: this.#roundEnd,
			multiBreak: this.#multiBreak,
			schedule: [...this.#schedule]
		};
	}

	#apply(record: BreakRecord): void {
		this.#namesInput = record.namesInput;
		this.#roundStart = record.roundStart;
		this.#roundEnd = record.roundEnd;
		this.#multiBreak = record.multiBreak;
		this.#schedule = record.schedule;
	}

	#changed(): void {
		// Before the first rota nothing is kept; a refused write leaves the page working in memory.
		if (this.#schedule.length === 0) return;
		writeStored(BREAK_SCHEDULE_KEY, serialiseBreakRecord(this.snapshot()), this.#store);
	}
}
