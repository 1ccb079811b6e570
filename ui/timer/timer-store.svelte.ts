/**
 * The round timer: one countdown for the round's limit and three sub-timers, the round counter,
 * the round's first start and the marks of alerts already fired. Time is measured against the
 * wall clock from stored instants, so a round keeps counting while the program is closed or the
 * machine sleeps. The record is saved after every change.
 *
 * Once the main timer has passed its end, the store keeps that instant as the round's called time
 * (beside its record), before any stop, reset, new limit or round step could lose it: extended
 * tables count from it, and a round stopped after its end resumes with its overtime still
 * counting from it.
 */
import { systemClock, type Clock } from '$lib/clock';
import { pageStore, readStoredJson, writeStored, type KeyValueStore } from '$lib/storage';
import { mainTimerDue } from './alerts';
import {
	CALLED_ROUNDS_KEY,
	calledRunOf,
	markTableAlerted,
	pruneCalledRounds,
	repairCalledRounds,
	serialiseCalledRounds,
	tableAlerted,
	type CalledRound
} from './called-rounds';
import {
	TIMER_STATE_KEY,
	idleTimers,
	repairTimerRecord,
	serialiseTimerRecord,
	type TimerRecord
} from './timer-record';
import {
	MAIN_TIMER,
	TIMER_NAMES,
	clampBaseSeconds,
	durationFor,
	isDisabled,
	msToNextShownChange,
	remainingSeconds,
	type AlertKey,
	type TimerName,
	type TimerState
} from './timers';

export type AlertKind = 'warning' | 'expire';

export interface TimerStoreOptions {
	clock?: Clock;
	/** The key-value store; null where there is none. */
	store?: KeyValueStore | null;
}

/** What the navigation shows of the timer at one instant. */
export interface TimerStoreReading {
	running: boolean;
	remaining: number;
	baseSeconds: number;
	round: number;
	/** Milliseconds until the main timer's shown second next changes; null while it stands still. */
	msToNextChange: number | null;
}

const markOf = (name: AlertKey, kind: AlertKind) => `${name}:${kind}`;

export class TimerStore {
	#running = $state(false);
	#baseSeconds = $state(0);
	#round = $state(1);
	#timers: Readonly<Record<TimerName, TimerState>> = $state.raw(idleTimers());
	#notified: Readonly<Record<string, number>> = $state.raw({});
	#roundStartedAt: number | null = $state(null);
	#called: readonly CalledRound[] = $state.raw([]);

	readonly #clock: Clock;
	readonly #store: KeyValueStore | null;
	readonly #listeners = new Set<() => void>();

	constructor({ clock = systemClock, store = pageStore() }: TimerStoreOptions = {}) {
		this.#clock = clock;
		this.#store = store;
		const record = repairTimerRecord(readStoredJson(TIMER_STATE_KEY, store), clock.now());
		this.#running = record.running;
		this.#baseSeconds = record.baseSeconds;
		this.#round = record.round;
		this.#timers = record.timers;
		this.#notified = record.notified;
		this.#roundStartedAt = record.roundStartedAt;
		this.#called = repairCalledRounds(readStoredJson(CALLED_ROUNDS_KEY, store), clock.now());
	}

	get running(): boolean {
		return this.#running;
	}
	get baseSeconds(): number {
		return this.#baseSeconds;
	}
	get timers(): Readonly<Record<TimerName, TimerState>> {
		return this.#timers;
	}
	get notified(): Readonly<Record<string, number>> {
		return this.#notified;
	}
	get roundStartedAt(): number | null {
		return this.#roundStartedAt;
	}
	/** Ties the notified marks to one round. */
	get roundToken(): number {
		return this.#roundStartedAt ?? 0;
	}
	/** The rounds whose time has been called, newest first. */
	get calledRounds(): readonly CalledRound[] {
		return this.#called;
	}
	/** When the current run's main timer reached its end; null before that. */
	get mainEndedAt(): number | null {
		return calledRunOf(this.#called, this.#roundStartedAt)?.endedAt ?? null;
	}

	get round(): number {
		return this.#round;
	}
	/** The round navigator's step; nothing else changes with it. */
	set round(value: number) {
		if (!Number.isFinite(value)) return;
		const round = Math.max(1, Math.trunc(value));
		if (round === this.#round) return;
		this.#keepCalledTime(this.#clock.now());
		this.#round = round;
		this.#changed();
	}

	durationFor(name: TimerName): number {
		return durationFor(name, this.#baseSeconds);
	}

	isDisabled(name: TimerName): boolean {
		return isDisabled(name, this.#baseSeconds);
	}

	getMainRemaining(now = this.#clock.now()): number {
		return remainingSeconds(this.#timers[MAIN_TIMER], this.durationFor(MAIN_TIMER), now);
	}

	/**
	 * Starts or resumes the round; every enabled timer starts from the same instant. A round stopped
	 * after its called end resumes from that end, so its overtime goes on counting from it.
	 */
	start(now = this.#clock.now()): void {
		const timers = { ...this.#timers };
		const endedAt = this.mainEndedAt;
		const main = timers[MAIN_TIMER];
		const fromEnd = endedAt !== null && main.startedAt === null && main.pausedRemaining === 0;
		for (const name of this.#enabledTimers()) {
			const state = timers[name];
			if (state.startedAt !== null) continue;
			const duration = this.durationFor(name);
			if (fromEnd && state.pausedRemaining === 0) {
				timers[name] = { startedAt: endedAt - this.durationFor(MAIN_TIMER) * 1000, pausedRemaining: null };
				continue;
			}
			timers[name] =
				state.pausedRemaining !== null
					? { startedAt: now - (duration - state.pausedRemaining) * 1000, pausedRemaining: null }
					: { startedAt: now, pausedRemaining: null };
		}
		this.#timers = timers;
		this.#roundStartedAt ??= now;
		this.#running = true;
		this.#changed();
	}

	/** Pauses every running timer at its whole seconds left. */
	stop(): void {
		const now = this.#clock.now();
		this.#keepCalledTime(now);
		const timers = { ...this.#timers };
		for (const name of this.#enabledTimers()) {
			const state = timers[name];
			if (state.startedAt === null) continue;
			timers[name] = {
				startedAt: null,
				pausedRemaining: remainingSeconds(state, this.durationFor(name), now)
			};
		}
		this.#timers = timers;
		this.#running = false;
		this.#changed();
	}

	/** Ends the round and readies the next; a round never started keeps its number. */
	reset(): void {
		this.#keepCalledTime(this.#clock.now());
		if (this.#roundStartedAt !== null) this.#round += 1;
		this.#running = false;
		this.#roundStartedAt = null;
		this.#timers = idleTimers();
		this.#notified = {};
		this.#changed();
	}

	/** A new limit stops the round and idles every timer; the round's first start survives. */
	setBase(seconds: number): void {
		if (!Number.isFinite(seconds)) return;
		const base = clampBaseSeconds(seconds);
		if (base === this.#baseSeconds) return;
		this.#keepCalledTime(this.#clock.now());
		this.#baseSeconds = base;
		this.#running = false;
		this.#timers = idleTimers();
		this.#notified = {};
		this.#changed();
	}

	markNotified(name: AlertKey, kind: AlertKind): void {
		this.#notified = { ...this.#notified, [markOf(name, kind)]: this.roundToken };
		this.#changed();
	}

	hasNotified(name: AlertKey, kind: AlertKind): boolean {
		return this.#notified[markOf(name, kind)] === this.roundToken;
	}

	markTableAlerted(round: number, table: string, at: number): void {
		const called = markTableAlerted(this.#called, round, table, at);
		if (called === this.#called) return;
		this.#called = called;
		this.#changed();
	}

	tableAlerted(round: number, table: string, at: number): boolean {
		return tableAlerted(this.#called, round, table, at);
	}

	/** Keeps the running round's end once `now` has passed it; nothing before that. */
	recordTimeCalled(now = this.#clock.now()): void {
		if (this.#keepCalledTime(now)) this.#changed();
	}

	/** Records the called end when it has passed; true when the called rounds changed. */
	#keepCalledTime(now: number): boolean {
		const token = this.#roundStartedAt;
		const due = this.#running && token !== null ? mainTimerDue(this) : null;
		if (due === null || token === null || due > now) return false;
		const own = calledRunOf(this.#called, token);
		if (own?.endedAt === due) return false;
		// A run restarted under a new limit is called again at its new end; its tables follow it.
		const entry: CalledRound = own ? { ...own, endedAt: due } : { round: this.#round, token, endedAt: due, alerted: this.#legacyTableMarks(token, now) };
		this.#called = pruneCalledRounds([entry, ...this.#called.filter((c) => c !== own && c.round !== entry.round)], now);
		return true;
	}

	/** Tables marked in the timer's own record by an earlier version: their alert went out before now. */
	#legacyTableMarks(token: number, now: number): Record<string, number> {
		const alerted: Record<string, number> = {};
		for (const [mark, markToken] of Object.entries(this.#notified)) {
			const table = /^卓(.+):expire$/.exec(mark)?.[1];
			if (table !== undefined && markToken === token) alerted[table] = now;
		}
		return alerted;
	}

	/** The whole store as its saved record. */
	snapshot(): TimerRecord {
		return {
			running: this.#running,
			baseSeconds: this.#baseSeconds,
			round: this.#round,
			timers: { ...this.#timers },
			notified: { ...this.#notified },
			roundStartedAt: this.#roundStartedAt
		};
	}

	persist(): void {
		// A refused write leaves the timer working in memory.
		writeStored(TIMER_STATE_KEY, serialiseTimerRecord(this.snapshot()), this.#store);
		writeStored(CALLED_ROUNDS_KEY, serialiseCalledRounds(this.#called), this.#store);
	}

	read(now: number): TimerStoreReading {
		return {
			running: this.#running,
			remaining: this.getMainRemaining(now),
			baseSeconds: this.#baseSeconds,
			round: this.#round,
			msToNextChange: this.#running ? msToNextShownChange({ main: this.#timers[MAIN_TIMER] }, now) : null
		};
	}

	/** Calls `changed` after every change of the store; returns the unsubscribe. */
	subscribe(changed: () => void): () => void {
		this.#listeners.add(changed);
		return () => this.#listeners.delete(changed);
	}

	#enabledTimers(): TimerName[] {
		return TIMER_NAMES.filter((name) => !this.isDisabled(name));
	}

	#changed(): void {
		this.persist();
		for (const listener of [...this.#listeners]) {
			try {
				listener();
			} catch (error) {
				console.error('[timer] change listener failed', error);
			}
		}
	}
}

let shared: TimerStore | undefined;

/** The one timer store of the run, loaded on first use. */
export function timerStore(): TimerStore {
	shared ??= new TimerStore();
	return shared;
}
