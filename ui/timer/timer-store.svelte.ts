/**
 * The round timer: one countdown for the round's limit and three sub-timers, the round counter,
 * the round's first start and the marks of alerts already fired. Time is measured against the
 * wall clock from stored instants, so a round keeps counting while the program is closed or the
 * machine sleeps. The record is saved after every change.
 */
import { systemClock, type Clock } from '$lib/clock';
import { pageStore, readStoredJson, writeStored, type KeyValueStore } from '$lib/storage';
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

	get round(): number {
		return this.#round;
	}
	/** The round navigator's step; nothing else changes with it. */
	set round(value: number) {
		if (!Number.isFinite(value)) return;
		const round = Math.max(1, Math.trunc(value));
		if (round === this.#round) return;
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

	/** Starts or resumes the round; every enabled timer starts from the same instant. */
	start(now = this.#clock.now()): void {
		const timers = { ...this.#timers };
		for (const name of this.#enabledTimers()) {
			const state = timers[name];
			if (state.startedAt !== null) continue;
			const duration = this.durationFor(name);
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
