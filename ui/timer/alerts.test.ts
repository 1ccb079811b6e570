import { describe, expect, it, vi } from 'vitest';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import { deliveryKey, planAlerts, upcomingAlerts, type Alert } from './alerts';
import { FiringLoop, runFiringCheck, type FiringEffects, type FiringState } from './firing-check';
import { HandOver, type AlertScheduler } from './hand-over';
import { TIMER_STATE_KEY } from './timer-record';
import { tableEnds, type TableEnd } from './extension-ends';
import { TimerStore } from './timer-store.svelte';
import { MAIN_TIMER } from './timers';

const T = Date.UTC(2026, 8, 6, 10, 0, 0);
const S = 1000;
const defaults = { muted: true, secondsBefore: 30, haptics: true };

function round(baseSeconds = 1500, saved: Record<string, unknown> = {}) {
	const clock = new FakeClock(T);
	const kv = new MemoryStore({ [TIMER_STATE_KEY]: JSON.stringify({ baseSeconds, ...saved }) });
	const store = new TimerStore({ clock, store: kv });
	return { clock, kv, store };
}

const brief = (alerts: Alert[]) => alerts.map((a) => [a.id, (a.at - T) / S]);

describe('planning', () => {
	it.each([
		{
			name: 'default settings at T',
			base: 1500,
			prefs: defaults,
			plan: [[1001, 1470], [1002, 1500], [1012, 900], [1022, 1200], [1032, 1320]]
		},
		{ name: 'notice 300 s, limit 300 s: no warning', base: 300, prefs: { ...defaults, secondsBefore: 300 }, plan: [[1002, 300], [1032, 120]] },
		{ name: 'notice 300 s, limit 301 s: warning 1 s in', base: 301, prefs: { ...defaults, secondsBefore: 300 }, plan: [[1001, 1], [1002, 301], [1022, 1], [1032, 121]] },
		{ name: 'notice 0: no warning', base: 1500, prefs: { ...defaults, secondsBefore: 0 }, plan: [[1002, 1500], [1012, 900], [1022, 1200], [1032, 1320]] },
		{ name: 'limit 0: nothing', base: 0, prefs: defaults, plan: [] }
	])('$name', ({ base, prefs, plan }) => {
		const { store } = round(base);
		store.start(T);
		expect(brief(planAlerts(store, prefs))).toEqual(plan);
	});

	it('gives the texts, title and sound of each alert', () => {
		const { store } = round();
		store.start(T);
		const plan = planAlerts(store, { ...defaults, muted: false });
		expect(plan.map((a) => [a.key, a.kind, a.title, a.body, a.sound])).toEqual([
			['メインタイマー', 'warning', 'Quillet', 'メインタイマー まもなく終了です', true],
			['メインタイマー', 'expire', 'Quillet', 'メインタイマー 終了しました', true],
			['残り10分まで', 'expire', 'Quillet', '残り10分まで 終了しました', true],
			['残り5分まで', 'expire', 'Quillet', '残り5分まで 終了しました', true],
			['残り3分まで', 'expire', 'Quillet', '残り3分まで 終了しました', true]
		]);
		expect(deliveryKey(plan[1]!)).toBe(`1002:${T + 1500 * S}`);
	});

	it('plans nothing for paused or idle timers', () => {
		const { store, clock } = round();
		expect(planAlerts(store, defaults)).toEqual([]);
		store.start();
		clock.advance(100_000);
		store.stop();
		expect(planAlerts(store, defaults)).toEqual([]);
	});

	it('after a pause the alerts come back later by the pause plus the dropped fraction', () => {
		const { store, clock } = round();
		store.start();
		clock.advance(100_400);
		store.stop();
		clock.advance(60_000);
		store.start();
		// 100.4 s ran but 1400 whole seconds were kept: the end moves by the 60 s pause + 0.4 s.
		expect(planAlerts(store, defaults).find((a) => a.id === 1002)!.at).toBe(T + 1500 * S + 60_400);
	});

	it('upcoming leaves out what is due and what is marked', () => {
		const { store } = round();
		store.start(T);
		store.markNotified('残り5分まで', 'expire');
		expect(brief(upcomingAlerts(store, defaults, T + 900 * S))).toEqual([[1001, 1470], [1002, 1500], [1032, 1320]]);
	});
});

function effects() {
	const calls: string[] = [];
	const fx: FiringEffects = {
		playTone: (n) => calls.push(`tone ${n}`),
		vibrate: (type) => calls.push(`vibrate ${type}`),
		show: (a) => calls.push(`show ${a.id}${a.sound ? ' sound' : ''}`)
	};
	return { calls, fx };
}

const state = (over: Partial<FiringState> = {}): FiringState => ({
	host: 'desktop',
	prefs: { ...defaults, muted: false },
	enabled: true,
	armed: true,
	...over
});

describe('firing check', () => {
	it.each([
		{ late: 0, calls: ['tone 6', 'show 1002 sound'] },
		{ late: 2500, calls: ['tone 6', 'show 1002 sound'] },
		{ late: 3000, calls: ['tone 6', 'show 1002 sound'] },
		{ late: 3500, calls: ['show 1002'] }
	])('the main timer’s end fired $late ms late', ({ late, calls: expected }) => {
		const { store } = round(1500, { timers: {} });
		store.start(T);
		store.markNotified(MAIN_TIMER, 'warning');
		for (const sub of ['残り10分まで', '残り5分まで', '残り3分まで'] as const) store.markNotified(sub, 'expire');
		const { calls, fx } = effects();
		runFiringCheck(store, state(), fx, T + 1500 * S + late);
		expect(calls).toEqual(expected);
		expect(store.hasNotified(MAIN_TIMER, 'expire')).toBe(true);
	});

	it.each([
		{ name: 'desktop, sound on', over: {}, calls: ['tone 3', 'show 1012 sound'] },
		{ name: 'desktop, sound off', over: { prefs: defaults }, calls: ['show 1012'] },
		{ name: 'desktop, not armed', over: { armed: false }, calls: ['tone 3'] },
		{ name: 'mobile, notifications on', over: { host: 'mobile' as const }, calls: ['vibrate success'] },
		{ name: 'mobile, notifications off', over: { host: 'mobile' as const, enabled: false, armed: false }, calls: ['tone 3', 'vibrate success'] },
		{ name: 'mobile, no vibration', over: { host: 'mobile' as const, prefs: { ...defaults, muted: false, haptics: false } }, calls: [] }
	])('a sub-timer’s end: $name', ({ over, calls: expected }) => {
		const { store } = round();
		store.start(T);
		const { calls, fx } = effects();
		runFiringCheck(store, state(over), fx, T + 900 * S);
		expect(calls).toEqual(expected);
	});

	it.each([
		{ host: 'desktop' as const, calls: ['tone 1', 'show 1001 sound'] },
		{ host: 'mobile' as const, calls: ['vibrate warning'] }
	])('a warning on $host', ({ host, calls: expected }) => {
		const { store } = round();
		store.start(T);
		for (const sub of ['残り10分まで', '残り5分まで', '残り3分まで'] as const) store.markNotified(sub, 'expire');
		const { calls, fx } = effects();
		runFiringCheck(store, state({ host }), fx, T + 1470 * S);
		expect(calls).toEqual(expected);
	});

	it('never fires an alert twice, across a restart too', () => {
		const first = round();
		first.store.start(T);
		const { calls, fx } = effects();
		runFiringCheck(first.store, state(), fx, T + 900 * S);
		runFiringCheck(first.store, state(), fx, T + 901 * S);
		const reopened = new TimerStore({ clock: first.clock, store: first.kv });
		runFiringCheck(reopened, state(), fx, T + 902 * S);
		expect(calls).toEqual(['tone 3', 'show 1012 sound']);
	});

	it('catches up after a restart: every missed alert shown once, silent', () => {
		const { store } = round(1500, { running: true, roundStartedAt: T, timers: { [MAIN_TIMER]: { startedAt: T, pausedRemaining: null }, 残り10分まで: { startedAt: T, pausedRemaining: null }, 残り5分まで: { startedAt: T, pausedRemaining: null }, 残り3分まで: { startedAt: T, pausedRemaining: null } } });
		const { calls, fx } = effects();
		runFiringCheck(store, state(), fx, T + 2000 * S);
		runFiringCheck(store, state(), fx, T + 2001 * S);
		expect(calls).toEqual(['show 1001', 'show 1002', 'show 1012', 'show 1022', 'show 1032']);
	});

	it('does nothing while the round is stopped', () => {
		const { store, clock } = round();
		store.start(T);
		clock.advance(1000 * S);
		store.stop();
		const { calls, fx } = effects();
		runFiringCheck(store, state(), fx, T + 2000 * S);
		expect(calls).toEqual([]);
	});

	it('runs at the start, then each second while the round runs, and stops with it', () => {
		const { store, clock } = round(185);
		const { calls, fx } = effects();
		const loop = new FiringLoop(clock, store, () => state(), fx);
		store.subscribe(() => loop.changed());
		store.start();
		clock.advance(4999);
		expect(calls).toEqual([]);
		clock.advance(1);
		expect(calls).toEqual(['tone 3', 'show 1032 sound']);
		store.stop();
		expect(clock.armed).toBe(0);
		clock.jump(200 * S);
		loop.check();
		expect(calls).toHaveLength(2);
		// A paused round's alerts stay 180 s away however long the pause.
		store.start();
		expect(calls).toHaveLength(2);
		clock.advance(180 * S);
		expect(calls).toEqual(['tone 3', 'show 1032 sound', 'tone 1', 'show 1001 sound', 'tone 6', 'show 1002 sound']);
		loop.dispose();
	});

	it('a restored running round is checked at once', () => {
		const { store, clock } = round(1500, { running: true, roundStartedAt: T - 1600 * S, timers: { [MAIN_TIMER]: { startedAt: T - 1600 * S, pausedRemaining: null } } });
		const { calls, fx } = effects();
		const loop = new FiringLoop(clock, store, () => state(), fx);
		loop.changed();
		expect(calls).toEqual(['show 1001', 'show 1002']);
		loop.dispose();
	});
});

describe('firing check between alerts', () => {
	/** The store, counting how often a check reads the round's timers to plan it. */
	function countedRound(baseSeconds = 185) {
		const { store, clock } = round(baseSeconds);
		let plannings = 0;
		const counted = new Proxy(store, {
			get(target, key) {
				if (key === 'timers') plannings += 1;
				const value: unknown = Reflect.get(target, key, target);
				return typeof value === 'function' ? value.bind(target) : value;
			}
		});
		return { store, clock, counted, plannings: () => plannings };
	}

	it('only looks at the clock until the next alert is due, then fires it on time', () => {
		const { store, clock, counted, plannings } = countedRound();
		const { calls, fx } = effects();
		const steady = state();
		const loop = new FiringLoop(clock, counted, () => steady, fx);
		store.subscribe(() => loop.changed());
		store.start();
		const atStart = plannings();
		clock.advance(4 * S);
		expect(plannings()).toBe(atStart);
		clock.advance(1 * S);
		expect(calls).toEqual(['tone 3', 'show 1032 sound']);
		loop.dispose();
	});

	it.each([
		{
			name: 'new prefs bring the warning forward',
			changeAt: 2,
			change: { prefs: { ...defaults, muted: false, secondsBefore: 183 } },
			fired: ['tone 1', 'show 1001 sound']
		},
		{
			name: 'a new table list in overtime adds a table that ends a second later',
			changeAt: 190,
			change: { tables: [{ table: '9', minutes: 0.1, round: 1, endsAt: T + 191 * S, current: true }] },
			fired: ['tone 3', 'show 1040 sound']
		}
	])('a tick after the plan’s inputs change plans again: $name', ({ changeAt, change, fired }) => {
		const { store, clock } = round(185);
		const { calls, fx } = effects();
		let current = state({ tables: [] });
		const loop = new FiringLoop(clock, store, () => current, fx);
		store.subscribe(() => loop.changed());
		store.start();
		clock.advance(changeAt * S);
		calls.length = 0;
		current = { ...current, ...change };
		clock.advance(1 * S);
		expect(calls).toEqual(fired);
		loop.dispose();
	});

	it('a change of the round plans again: a shorter limit after a reset fires on time', () => {
		const { store, clock } = round(1500);
		const { calls, fx } = effects();
		const steady = state();
		const loop = new FiringLoop(clock, store, () => steady, fx);
		store.subscribe(() => loop.changed());
		store.start();
		clock.advance(10 * S);
		store.stop();
		store.reset();
		store.setBase(185);
		store.start();
		clock.advance(5 * S);
		expect(calls).toEqual(['tone 3', 'show 1032 sound']);
		loop.dispose();
	});

	it('a clock that jumps past an alert, as after sleep, fires it at the next look', () => {
		const { store, clock } = round(1500);
		const { calls, fx } = effects();
		const loop = new FiringLoop(clock, store, () => state(), fx);
		store.subscribe(() => loop.changed());
		store.start();
		clock.jump(905 * S);
		loop.check();
		expect(calls).toEqual(['show 1012']);
		loop.dispose();
	});
});

function recordingScheduler() {
	const log: string[] = [];
	const scheduler: AlertScheduler = {
		sync: async (alerts) => void log.push(`sync ${alerts.map((a) => a.id).join(',')}`),
		cancelAll: async () => void log.push('cancel'),
		show: async () => {}
	};
	return { log, scheduler };
}

describe('hand-over', () => {
	function wire(armed = true) {
		const { store, clock } = round();
		const { log, scheduler } = recordingScheduler();
		const prefs = { ...defaults };
		const handOver = new HandOver(
			clock,
			() => ({ deliver: store.running && armed, upcoming: upcomingAlerts(store, prefs, clock.now()) }),
			scheduler
		);
		store.subscribe(() => handOver.changed());
		return { store, clock, log, handOver, prefs };
	}

	it('hands over 100 ms after the last of a burst of changes', () => {
		const { store, clock, log } = wire();
		store.start();
		clock.advance(60);
		store.markNotified(MAIN_TIMER, 'warning');
		clock.advance(99);
		expect(log).toEqual([]);
		clock.advance(1);
		expect(log).toEqual(['sync 1002,1012,1022,1032']);
	});

	it.each([
		{ name: 'stop', change: (s: TimerStore) => s.stop() },
		{ name: 'reset', change: (s: TimerStore) => s.reset() },
		{ name: 'a new limit', change: (s: TimerStore) => s.setBase(600) }
	])('$name empties the schedule within 100 ms', ({ change }) => {
		const { store, clock, log } = wire();
		store.start();
		clock.advance(100 * S);
		change(store);
		clock.advance(100);
		expect(log).toEqual(['sync 1001,1002,1012,1022,1032', 'cancel']);
	});

	it('cancels while not armed even with the round running', () => {
		const { store, clock, log } = wire(false);
		store.start();
		clock.advance(100);
		expect(log).toEqual(['cancel']);
	});

	it('a scheduler that fails is logged and the round goes on', async () => {
		const { store, clock } = round();
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		const handOver = new HandOver(clock, () => ({ deliver: true, upcoming: [] }), {
			sync: () => {
				throw new Error('no bridge');
			},
			cancelAll: () => Promise.reject(new Error('gone')),
			show: async () => {}
		});
		handOver.changed();
		clock.advance(100);
		await Promise.resolve();
		expect(error).toHaveBeenCalledWith('[notif] scheduler task failed', expect.any(Error));
		error.mockRestore();
		expect(store.running).toBe(false);
	});
});

describe('extended tables', () => {
	const tables = [
		{ table: '3', minutes: 2 },
		{ table: '7', minutes: 2 },
		{ table: '12', minutes: 5 }
	];
	const end = T + 1500 * S;
	const afterMain = (alerts: Alert[]) => alerts.filter((a) => a.id >= 1040);
	/** The tables' ends as the controller reads them: round 3's, from the store and its called rounds. */
	const endsOf = (store: TimerStore, list = tables) => tableEnds(store, store.calledRounds, (r) => (r === store.round ? list : []));
	const at = (table: string, seconds: number, round = 3): TableEnd => ({ table, minutes: 1, round, endsAt: end + seconds * S, current: true });

	it('plans one alert per table at its end, in the order they end', () => {
		const { store } = round(1500, { round: 3 });
		store.start(T);
		const plan = afterMain(planAlerts(store, { ...defaults, muted: false }, endsOf(store)));
		expect(plan.map((a) => [a.id, a.key, a.at - end, a.body, a.title, a.sound, a.kind, a.table])).toEqual([
			[1040, '卓3', 120 * S, '卓3の延長時間が終了しました', 'Quillet', true, 'expire', { round: 3, table: '3' }],
			[1041, '卓7', 120 * S, '卓7の延長時間が終了しました', 'Quillet', true, 'expire', { round: 3, table: '7' }],
			[1042, '卓12', 300 * S, '卓12の延長時間が終了しました', 'Quillet', true, 'expire', { round: 3, table: '12' }]
		]);
		// Two tables ending together, and a table whose place moved, keep distinct deliveries.
		expect(new Set(plan.map(deliveryKey)).size).toBe(3);
		expect(deliveryKey(plan[0]!)).toBe(`1040:${end + 120 * S}:卓3`);
	});

	it('plans nothing for a table without an end, and the same table of two rounds apart', () => {
		const plan = planAlerts(round().store, defaults, [{ ...at('1', 0), endsAt: null }, at('12', 60, 3), at('12', 30, 4)]);
		expect(plan.map((a) => [a.id, a.table, a.at - end])).toEqual([
			[1040, { round: 4, table: '12' }, 30 * S],
			[1041, { round: 3, table: '12' }, 60 * S]
		]);
	});

	it('alerts the first 60 tables to end when there are more', () => {
		const many = Array.from({ length: 61 }, (_, i) => at(String(i + 1), 61 - i));
		const plan = afterMain(planAlerts(round().store, defaults, many));
		expect(plan).toHaveLength(60);
		expect(plan.at(-1)).toMatchObject({ id: 1099, key: '卓2' });
	});

	it('a fake round: each table fires once at its end, with the tone when sound is on', () => {
		const { store, clock } = round(185, { round: 3 });
		const { calls, fx } = effects();
		const loop = new FiringLoop(clock, store, () => state({ tables: endsOf(store) }), fx);
		store.subscribe(() => loop.changed());
		store.start();
		clock.advance(185 * S);
		expect(calls.slice(-2)).toEqual(['tone 6', 'show 1002 sound']);
		calls.length = 0;
		clock.advance(120 * S - 1);
		expect(calls).toEqual([]);
		clock.advance(1);
		expect(calls).toEqual(['tone 3', 'show 1040 sound', 'tone 3', 'show 1041 sound']);
		clock.advance(600 * S);
		expect(calls).toEqual(['tone 3', 'show 1040 sound', 'tone 3', 'show 1041 sound', 'tone 3', 'show 1042 sound']);
		expect(store.tableAlerted(3, '12', T + 485 * S)).toBe(true);
		// Nothing is left to come: the check rests.
		expect(clock.armed).toBe(1);
		store.stop();
		expect(clock.armed).toBe(0);
		loop.dispose();
	});

	it('missed while closed: shown silently once at the next start, and never again', () => {
		const running = { running: true, round: 3, roundStartedAt: T, timers: { [MAIN_TIMER]: { startedAt: T, pausedRemaining: null } } };
		const first = round(1500, running);
		const { calls, fx } = effects();
		const check = (store: TimerStore, now: number) => {
			store.recordTimeCalled(now);
			runFiringCheck(store, state({ tables: endsOf(store) }), fx, now);
		};
		check(first.store, end + 400 * S);
		check(first.store, end + 401 * S);
		check(new TimerStore({ clock: first.clock, store: first.kv }), end + 402 * S);
		expect(calls).toEqual(['show 1001', 'show 1002', 'show 1040', 'show 1041', 'show 1042']);
	});

	it('the marks belong to the round: the next round’s tables fire again', () => {
		const { store, clock } = round(60, { round: 3 });
		const { calls, fx } = effects();
		const loop = new FiringLoop(clock, store, () => state({ tables: endsOf(store, [tables[2]!]) }), fx);
		store.subscribe(() => loop.changed());
		store.start();
		clock.advance(60 * S + 300 * S);
		store.reset();
		clock.advance(S);
		store.start();
		clock.advance(360 * S);
		expect(calls.filter((c) => c.startsWith('show 1040'))).toEqual(['show 1040 sound', 'show 1040 sound']);
		loop.dispose();
	});

	it('upcoming leaves out tables already alerted and hands the rest over', () => {
		const { store } = round(1500, { round: 3 });
		store.start(T);
		store.recordTimeCalled(end);
		store.markTableAlerted(3, '3', end + 120 * S);
		expect(upcomingAlerts(store, defaults, end, endsOf(store)).map((a) => a.key)).toEqual(['卓7', '卓12']);
	});
});
