import { describe, expect, it } from 'vitest';
import { readStoredJson, unsavedKeys, writeStored } from '$lib/storage';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import { watchUnsaved } from '$lib/testing/unsaved';
import { TIMER_STATE_KEY } from './timer-record';
import { TimerStore } from './timer-store.svelte';
import { MAIN_TIMER, TIMER_NAMES, type TimerName } from './timers';

const T0 = Date.UTC(2026, 8, 6, 10, 0, 0);
const TEN = '残り10分まで';
const FIVE = '残り5分まで';
const THREE = '残り3分まで';

function setup(saved?: unknown) {
	const clock = new FakeClock(T0);
	const kv = new MemoryStore(
		saved === undefined ? {} : { [TIMER_STATE_KEY]: typeof saved === 'string' ? saved : JSON.stringify(saved) }
	);
	const store = new TimerStore({ clock, store: kv });
	const saved_ = () => JSON.parse(kv.values.get(TIMER_STATE_KEY) ?? 'null') as Record<string, unknown>;
	return { clock, kv, store, saved: saved_ };
}

const idle = { startedAt: null, pausedRemaining: null };
const running = (startedAt: number) => ({ startedAt, pausedRemaining: null });
const paused = (pausedRemaining: number) => ({ startedAt: null, pausedRemaining });

describe('limits and sub-timers', () => {
	it.each([
		{ base: 1500, durations: [1500, 900, 1200, 1320], disabled: [false, false, false, false] },
		{ base: 600, durations: [600, 0, 300, 420], disabled: [false, true, false, false] },
		{ base: 601, durations: [601, 1, 301, 421], disabled: [false, false, false, false] },
		{ base: 181, durations: [181, 0, 0, 1], disabled: [false, true, true, false] },
		{ base: 180, durations: [180, 0, 0, 0], disabled: [false, true, true, true] },
		{ base: 0, durations: [0, 0, 0, 0], disabled: [false, true, true, true] }
	])('limit $base', ({ base, durations, disabled }) => {
		const { store } = setup({ baseSeconds: base });
		expect(TIMER_NAMES.map((name) => store.durationFor(name))).toEqual(durations);
		expect(TIMER_NAMES.map((name) => store.isDisabled(name))).toEqual(disabled);
	});

	it('starts only the enabled timers, all from one instant', () => {
		const { store } = setup({ baseSeconds: 181 });
		store.start();
		expect(store.timers).toEqual({ [MAIN_TIMER]: running(T0), [TEN]: idle, [FIVE]: idle, [THREE]: running(T0) });
	});
});

describe('loading the saved record', () => {
	const full = (fields: Record<string, unknown>) => ({
		running: false,
		baseSeconds: 1500,
		round: 1,
		timers: {},
		notified: {},
		roundStartedAt: null,
		...fields
	});

	it.each([
		{ name: 'nothing stored', saved: undefined },
		{ name: 'not JSON', saved: '{"running": tru' },
		{ name: 'an array', saved: [1, 2] },
		{ name: 'a number', saved: 7 },
		{ name: 'null', saved: 'null' }
	])('$name gives the default record', ({ saved }) => {
		const { store } = setup(saved);
		expect(store.snapshot()).toEqual({
			running: false,
			baseSeconds: 1500,
			round: 1,
			timers: Object.fromEntries(TIMER_NAMES.map((name) => [name, idle])),
			notified: {},
			roundStartedAt: null
		});
	});

	it('works in memory when the store cannot be reached', () => {
		const clock = new FakeClock(T0);
		const kv = new MemoryStore();
		kv.failing = true;
		const store = new TimerStore({ clock, store: kv });
		store.start();
		clock.advance(10_000);
		expect(store.getMainRemaining()).toBe(1490);
		const none = new TimerStore({ clock, store: null });
		none.setBase(60);
		expect(none.baseSeconds).toBe(60);
	});

	it.each([
		{
			name: 'a running round goes on at the remaining time the wall clock gives',
			saved: full({ running: true, roundStartedAt: T0 - 600_000, timers: { [MAIN_TIMER]: running(T0 - 600_000) } }),
			expected: { running: true, remaining: 900, main: running(T0 - 600_000) }
		},
		{
			name: 'a paused round keeps its whole seconds',
			saved: full({ roundStartedAt: T0 - 9_000_000, timers: { [MAIN_TIMER]: paused(754) } }),
			expected: { running: false, remaining: 754, main: paused(754) }
		},
		{
			name: 'missing names load idle',
			saved: full({ running: true, roundStartedAt: T0, timers: { [FIVE]: running(T0) } }),
			expected: { running: true, remaining: 1500, main: idle, five: running(T0), ten: idle }
		},
		{
			name: 'a startedAt given as text loads as null',
			saved: full({ running: true, timers: { [MAIN_TIMER]: { startedAt: String(T0), pausedRemaining: null } } }),
			expected: { running: false, remaining: 1500, main: idle }
		},
		{
			name: 'running true without any running timer loads as not running',
			saved: full({ running: true, timers: { [MAIN_TIMER]: paused(100) } }),
			expected: { running: false, remaining: 100, main: paused(100) }
		},
		{
			name: 'running true with only a disabled sub-timer started loads as not running',
			saved: full({ running: true, baseSeconds: 300, timers: { [TEN]: running(T0) } }),
			expected: { running: false, remaining: 300, main: idle, ten: idle }
		},
		{
			name: 'running as text is not true',
			saved: full({ running: 'true', timers: { [MAIN_TIMER]: running(T0 - 10_000) } }),
			expected: { running: false, remaining: 1490, main: paused(1490) }
		},
		{
			name: 'both fields of a timer set: the start wins',
			saved: full({ running: true, timers: { [MAIN_TIMER]: { startedAt: T0 - 1000, pausedRemaining: 5 } } }),
			expected: { running: true, remaining: 1499, main: running(T0 - 1000) }
		},
		{
			name: 'a paused count outside the duration is brought inside it',
			saved: full({ timers: { [MAIN_TIMER]: paused(99_999), [TEN]: paused(-4), [FIVE]: paused(10.2) } }),
			expected: { running: false, remaining: 1500, main: paused(1500), ten: paused(0), five: paused(11) }
		},
		{
			name: 'infinite values become null',
			saved: `{"timers":{"${MAIN_TIMER}":{"startedAt":1e999,"pausedRemaining":null}},"running":true}`,
			expected: { running: false, remaining: 1500, main: idle }
		}
	])('$name', ({ saved, expected }) => {
		const { store } = setup(saved);
		expect(store.running).toBe(expected.running);
		expect(store.getMainRemaining()).toBe(expected.remaining);
		expect(store.timers[MAIN_TIMER]).toEqual(expected.main);
		if (expected.ten) expect(store.timers[TEN]).toEqual(expected.ten);
		if (expected.five) expect(store.timers[FIVE]).toEqual(expected.five);
		for (const name of TIMER_NAMES) expect(store.timers[name]).toBeDefined();
	});

	it.each([
		{ field: 'baseSeconds', value: 9999, read: 5400 },
		{ field: 'baseSeconds', value: -30, read: 0 },
		{ field: 'baseSeconds', value: 'long', read: 1500 },
		{ field: 'baseSeconds', value: 90.4, read: 90 },
		{ field: 'round', value: 0, read: 1 },
		{ field: 'round', value: -3, read: 1 },
		{ field: 'round', value: 4.7, read: 4 },
		{ field: 'round', value: null, read: 1 },
		{ field: 'roundStartedAt', value: 'yesterday', read: null },
		{ field: 'notified', value: [1], read: {} },
		{ field: 'notified', value: { 'メインタイマー:expire': 5, bad: 'x' }, read: { 'メインタイマー:expire': 5 } }
	])('$field saved as $value reads as $read', ({ field, value, read }) => {
		const { store } = setup(full({ [field]: value }));
		expect(store.snapshot()[field as 'round']).toEqual(read);
	});

	it('survives a restart: running and paused rounds come back exactly', () => {
		const first = setup();
		first.store.round = 3;
		first.store.start();
		first.clock.advance(10_300);
		first.store.stop();
		const text = first.kv.values.get(TIMER_STATE_KEY)!;
		const again = setup(text);
		expect(again.store.snapshot()).toEqual(first.store.snapshot());
		expect(again.store.getMainRemaining()).toBe(1490);
	});
});

describe('round states', () => {
	// Each state reached from a fresh store at T0 with the default limit.
	const states = {
		ready: () => setup(),
		running: () => {
			const s = setup();
			s.store.start();
			s.clock.advance(10_300);
			return s;
		},
		paused: () => {
			const s = setup();
			s.store.start();
			s.clock.advance(10_300);
			s.store.stop();
			return s;
		},
		'stopped-after-change': () => {
			const s = setup();
			s.store.start();
			s.clock.advance(10_300);
			s.store.setBase(600);
			return s;
		}
	};
	type StateName = keyof typeof states;

	it.each<{ from: StateName; running: boolean; roundStartedAt: number; main: object }>([
		{ from: 'ready', running: true, roundStartedAt: T0 + 1000, main: running(T0 + 1000) },
		{ from: 'running', running: true, roundStartedAt: T0, main: running(T0) },
		// 10.3 s in, 1490 whole seconds were kept; resuming puts the start 10 s back.
		{ from: 'paused', running: true, roundStartedAt: T0, main: running(T0 + 11_300 - 10_000) },
		{ from: 'stopped-after-change', running: true, roundStartedAt: T0, main: running(T0 + 11_300) }
	])('start from $from', ({ from, running: isRunning, roundStartedAt, main }) => {
		const { store, clock } = states[from]();
		clock.advance(1000);
		store.start();
		expect(store.running).toBe(isRunning);
		expect(store.roundStartedAt).toBe(roundStartedAt);
		expect(store.timers[MAIN_TIMER]).toEqual(main);
	});

	it.each<{ from: StateName; main: object }>([
		{ from: 'ready', main: idle },
		{ from: 'running', main: paused(1490) },
		{ from: 'paused', main: paused(1490) },
		{ from: 'stopped-after-change', main: idle }
	])('stop from $from', ({ from, main }) => {
		const { store } = states[from]();
		store.stop();
		expect(store.running).toBe(false);
		expect(store.timers[MAIN_TIMER]).toEqual(main);
	});

	it.each<{ from: StateName; round: number }>([
		{ from: 'ready', round: 1 },
		{ from: 'running', round: 2 },
		{ from: 'paused', round: 2 },
		{ from: 'stopped-after-change', round: 2 }
	])('reset from $from', ({ from, round }) => {
		const { store } = states[from]();
		store.markNotified(MAIN_TIMER, 'warning');
		store.reset();
		expect(store.snapshot()).toMatchObject({ running: false, round, roundStartedAt: null, notified: {} });
		for (const name of TIMER_NAMES) expect(store.timers[name]).toEqual(idle);
	});

	it.each<{ from: StateName; roundStartedAt: number | null }>([
		{ from: 'ready', roundStartedAt: null },
		{ from: 'running', roundStartedAt: T0 },
		{ from: 'paused', roundStartedAt: T0 },
		{ from: 'stopped-after-change', roundStartedAt: T0 }
	])('a new limit from $from stops the round and keeps its first start', ({ from, roundStartedAt }) => {
		const { store } = states[from]();
		store.markNotified(MAIN_TIMER, 'expire');
		store.setBase(1200);
		expect(store.snapshot()).toMatchObject({ running: false, baseSeconds: 1200, round: 1, roundStartedAt, notified: {} });
		for (const name of TIMER_NAMES) expect(store.timers[name]).toEqual(idle);
	});

	it.each([
		{ seconds: 5459, base: 5400 },
		{ seconds: -5, base: 0 },
		{ seconds: 90.4, base: 90 },
		{ seconds: 89.5, base: 90 },
		{ seconds: Number.NaN, base: 1500 },
		{ seconds: Number.POSITIVE_INFINITY, base: 1500 }
	])('setBase($seconds) gives $base', ({ seconds, base }) => {
		const { store } = setup();
		store.setBase(seconds);
		expect(store.baseSeconds).toBe(base);
	});

	it('setBase with the current limit leaves a running round untouched', () => {
		const { store, kv, clock } = states.running();
		const before = kv.values.get(TIMER_STATE_KEY);
		store.setBase(1500.2);
		clock.advance(5000);
		expect(store.running).toBe(true);
		expect(store.timers[MAIN_TIMER]).toEqual(running(T0));
		expect(kv.values.get(TIMER_STATE_KEY)).toBe(before);
	});

	it('a pause 10.3 s into a 100 s round keeps 90 s and ends exactly 90 s after resuming', () => {
		const { store, clock } = setup({ baseSeconds: 100 });
		store.start();
		clock.advance(10_300);
		store.stop();
		expect(store.getMainRemaining()).toBe(90);
		clock.advance(60_000);
		store.start();
		clock.advance(89_999);
		expect(store.getMainRemaining()).toBe(1);
		clock.advance(1);
		expect(store.getMainRemaining()).toBe(0);
	});

	it('a timer stopped after its end keeps 0 and resuming does not revive it', () => {
		const { store, clock } = setup({ baseSeconds: 60 });
		store.start();
		clock.advance(75_000);
		store.stop();
		expect(store.timers[MAIN_TIMER]).toEqual(paused(0));
		store.start();
		expect(store.getMainRemaining()).toBe(0);
	});

	it('counts from the wall clock, so a jump while asleep shows at once', () => {
		const { store, clock } = setup();
		store.start();
		clock.jump(600_000);
		expect(store.getMainRemaining()).toBe(900);
		clock.jump(-1);
		expect(store.getMainRemaining()).toBe(901);
	});

	it('the round navigator changes only the round', () => {
		const { store } = states.running();
		const before = store.snapshot();
		store.round += 1;
		expect(store.snapshot()).toEqual({ ...before, round: 2 });
		store.round = 0;
		expect(store.round).toBe(1);
	});
});

describe('notified marks', () => {
	it('count only for the current round token', () => {
		const earlier = T0 - 3_600_000;
		const { store } = setup({ running: true, roundStartedAt: T0, timers: { [MAIN_TIMER]: running(T0) }, notified: { 'メインタイマー:expire': earlier } });
		expect(store.roundToken).toBe(T0);
		expect(store.hasNotified(MAIN_TIMER, 'expire')).toBe(false);
		store.markNotified(MAIN_TIMER, 'expire');
		expect(store.hasNotified(MAIN_TIMER, 'expire')).toBe(true);
		expect(store.hasNotified(MAIN_TIMER, 'warning')).toBe(false);
		expect(store.notified).toEqual({ 'メインタイマー:expire': T0 });
	});

	it('use token 0 before the round starts', () => {
		const { store } = setup();
		store.markNotified(FIVE as TimerName, 'expire');
		expect(store.notified).toEqual({ '残り5分まで:expire': 0 });
		store.start();
		expect(store.hasNotified(FIVE as TimerName, 'expire')).toBe(false);
	});
});

describe('saving', () => {
	it.each<{ name: string; change: (store: TimerStore) => void }>([
		{ name: 'start', change: (s) => s.start() },
		{ name: 'stop', change: (s) => s.stop() },
		{ name: 'reset', change: (s) => s.reset() },
		{ name: 'setBase', change: (s) => s.setBase(300) },
		{ name: 'round', change: (s) => (s.round = 9) },
		{ name: 'markNotified', change: (s) => s.markNotified(MAIN_TIMER, 'warning') }
	])('$name writes the whole record and tells subscribers', ({ change }) => {
		const { store, kv, saved } = setup();
		let told = 0;
		store.subscribe(() => told++);
		kv.values.clear();
		change(store);
		expect(told).toBe(1);
		expect(saved()).toEqual(JSON.parse(JSON.stringify(store.snapshot())));
	});

	it('writes the six fields and the four timers in their order', () => {
		const { store, kv } = setup();
		store.start();
		const record = JSON.parse(kv.values.get(TIMER_STATE_KEY)!) as Record<string, Record<string, unknown>>;
		expect(Object.keys(record)).toEqual(['running', 'baseSeconds', 'round', 'timers', 'notified', 'roundStartedAt']);
		expect(Object.keys(record.timers!)).toEqual([...TIMER_NAMES]);
		expect(Object.keys(record.timers![MAIN_TIMER] as object)).toEqual(['startedAt', 'pausedRemaining']);
	});

	it('a refused write keeps the timer working in memory', () => {
		const { store, kv } = setup();
		kv.failing = true;
		expect(() => store.start()).not.toThrow();
		expect(store.running).toBe(true);
	});

	it('a failing subscriber does not stop the others or the save', () => {
		const { store, saved } = setup();
		let told = false;
		store.subscribe(() => {
			throw new Error('boom');
		});
		store.subscribe(() => (told = true));
		const quiet = console.error;
		console.error = () => {};
		try {
			store.start();
		} finally {
			console.error = quiet;
		}
		expect(told).toBe(true);
		expect(saved().running).toBe(true);
	});
});

describe('the record in a full store', () => {
	it('keeps the round saved before, and saves the fired alerts once there is room again', () => {
		const clock = new FakeClock();
		const store = new MemoryStore();
		const timer = new TimerStore({ clock, store });
		timer.start();
		const saved = readStoredJson(TIMER_STATE_KEY, store);

		const told = watchUnsaved(store);
		store.full = true;
		timer.markNotified(MAIN_TIMER, 'warning');
		expect(timer.hasNotified(MAIN_TIMER, 'warning')).toBe(true);
		expect(readStoredJson(TIMER_STATE_KEY, store)).toEqual(saved);
		expect(told.at(-1)).toContain(TIMER_STATE_KEY);

		store.full = false;
		writeStored('quillet:ruling-log', '[]', store);
		// A restart now knows the alert has fired.
		expect(new TimerStore({ clock, store }).hasNotified(MAIN_TIMER, 'warning')).toBe(true);
		expect(unsavedKeys(store)).toEqual([]);
	});
});
