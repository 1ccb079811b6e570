import { afterEach, describe, expect, it, vi } from 'vitest';
import { alertFor, settle } from './alert-fixtures';
import type { Clock } from '$lib/clock';
import { FakeClock } from '$lib/testing/fakes';
import { AlarmClock, type Alarm } from './alarm-clock';
import type { Alert } from './alerts';
import type { TimerNotificationOptions } from './notification-options';
import {
	LOCK_NAME,
	WebAlertScheduler,
	WORKER_WAIT_MS,
	pageDeps,
	type AlarmLine,
	type TimerLocks,
	type TimerWorkerRegistration,
	type WebSchedulerDeps,
	type WorkerContainer
} from './web-scheduler';

const T = Date.UTC(2026, 8, 6, 10, 0, 0);

const alert = alertFor;


/** A lock manager that grants at once and records whether the lock is held. */
class StandInLocks implements TimerLocks {
	held = false;
	requests = 0;
	request(name: string, options: { mode: 'exclusive' }, hold: () => Promise<void>) {
		expect([name, options]).toEqual([LOCK_NAME, { mode: 'exclusive' }]);
		this.requests++;
		this.held = true;
		return hold().then(() => void (this.held = false));
	}
}

type Shown = { via: 'registration' | 'page' | 'worker'; title: string; tag: string };

function registration(shown: Shown[], over: Partial<{ active: boolean; canShow: boolean; fails: boolean }> = {}) {
	const { active = true, canShow = true, fails = false } = over;
	const worker = { postMessage: (message: unknown) => void shown.push({ via: 'worker', ...(message as { alert: Alert }).alert, tag: '' }) };
	const reg: { active: typeof worker | null; showNotification?: TimerWorkerRegistration['showNotification'] } = {
		active: active ? worker : null
	};
	if (canShow) {
		reg.showNotification = async (title: string, options: TimerNotificationOptions) => {
			if (fails) throw new TypeError('no permission in the worker');
			shown.push({ via: 'registration', title, tag: options.tag });
		};
	}
	return reg;
}

function setup(over: Partial<WebSchedulerDeps> & { permission?: () => string | undefined } = {}) {
	const clock = new FakeClock(T);
	const locks = new StandInLocks();
	const shown: Shown[] = [];
	let permission = 'granted';
	let wake: (() => void) | undefined;
	let listening = 0;
	const deps: WebSchedulerDeps = {
		wakeSignals(run) {
			wake = run;
			listening++;
			return () => listening--;
		},
		locks: () => locks,
		permission: () => permission,
		workers: () => undefined,
		pageNotification: (title, options) => void shown.push({ via: 'page', title, tag: options.tag }),
		alarmWorker: () => undefined,
		...over
	};
	const scheduler = new WebAlertScheduler(clock, deps);
	return {
		clock,
		locks,
		shown,
		scheduler,
		listening: () => listening,
		setPermission: (value: string) => void (permission = value),
		wake: () => wake?.()
	};
}

const tags = (shown: Shown[]) => shown.map((s) => s.tag);

describe('web alert scheduler', () => {
	it('an alert due without permission stays pending and goes out at a later pass once granted', async () => {
		const s = setup();
		s.setPermission('default');
		await s.scheduler.sync([alert(1012, T + 1000), alert(1002, T + 2000)]);
		s.clock.advance(1000);
		await settle();
		await s.scheduler.show(alert(1012, T + 1000));
		expect(s.shown).toEqual([]);

		s.setPermission('granted');
		s.wake();
		await settle();
		// The overdue one at the pass; the other still at its own instant.
		expect(tags(s.shown)).toEqual(['1012']);
		s.clock.advance(1000);
		await settle();
		expect(tags(s.shown)).toEqual(['1012', '1002']);
	});

	it('holds the lock only while a timer is armed', async () => {
		const s = setup();
		await s.scheduler.sync([alert(1012, T - 5)]);
		expect(s.locks.requests).toBe(0);

		await s.scheduler.sync([alert(1001, T + 1000), alert(1002, T + 2000)]);
		expect(s.locks.held).toBe(true);
		s.clock.advance(1000);
		await settle();
		expect(s.locks.held).toBe(true);
		s.clock.advance(1000);
		await settle();
		expect(s.locks.held).toBe(false);

		await s.scheduler.sync([alert(1002, T + 60_000)]);
		s.wake();
		await s.scheduler.sync([alert(1002, T + 60_000)]);
		expect([s.locks.held, s.locks.requests]).toEqual([true, 2]);
		await s.scheduler.cancelAll();
		await settle();
		expect(s.locks.held).toBe(false);
	});

	it('an armed timer whose alert finds no permission lets go of the lock too', async () => {
		const s = setup();
		s.setPermission('denied');
		await s.scheduler.sync([alert(1002, T + 1000)]);
		s.clock.advance(1000);
		await settle();
		expect(s.locks.held).toBe(false);
	});

	it.each([
		{ name: 'no lock manager', locks: () => undefined },
		{
			name: 'a lock manager that throws',
			locks: () => ({
				request: () => {
					throw new DOMException('no locks here', 'SecurityError');
				}
			})
		},
		{ name: 'a lock manager that refuses', locks: () => ({ request: () => Promise.reject(new Error('refused')) }) }
	])('goes on without the lock with $name', async ({ locks }) => {
		const s = setup({ locks });
		await s.scheduler.sync([alert(1002, T + 1000)]);
		s.clock.advance(1000);
		await settle();
		expect(tags(s.shown)).toEqual(['1002']);
	});

	it.each([
		{ name: 'its timer first, then show', order: ['timer', 'show'] },
		{ name: 'show first, then its timer', order: ['show', 'timer'] },
		{ name: 'both in the same turn', order: ['both'] }
	])('its timer, a pass and show never deliver a key twice: $name', async ({ order }) => {
		const s = setup();
		const end = alert(1002, T + 1000);
		await s.scheduler.sync([end]);
		for (const step of order) {
			if (step === 'timer') s.clock.advance(1000);
			if (step === 'show') await s.scheduler.show(end);
			if (step === 'both') {
				s.clock.advance(1000);
				void s.scheduler.show(end);
			}
			await settle();
		}
		await s.scheduler.sync([end]);
		s.wake();
		await settle();
		expect(tags(s.shown)).toEqual(['1002']);
		expect(s.clock.armed).toBe(0);
	});

	it('installs its wake-up listeners once and removes them on dispose', async () => {
		const s = setup();
		await s.scheduler.sync([alert(1002, T + 5000)]);
		await s.scheduler.sync([alert(1002, T + 5000)]);
		expect(s.listening()).toBe(1);
		s.scheduler.dispose();
		await settle();
		expect([s.listening(), s.clock.armed, s.locks.held]).toEqual([0, 0, false]);
	});
});

/**
 * The alarm worker on the test's clock: the real alarm clock behind a line whose messages reach
 * the page a turn later, as a worker's do. `lists` records every list of alarms the page set.
 */
function alarmWorkerOn(clock: Clock) {
	const lists: Alarm[][] = [];
	let started = 0;
	const start = (due: (key: string) => void): AlarmLine => {
		started++;
		const alarms = new AlarmClock(clock, (key) => void setImmediate(() => due(key)));
		return {
			set(list) {
				lists.push(list);
				alarms.set(list);
			}
		};
	};
	return { start, lists, started: () => started };
}

/** A hidden tab's own timers: the browser holds them back past every instant that matters here. */
const heldBack = (clock: FakeClock): Clock => ({ now: () => clock.now(), after: () => () => {}, every: () => () => {} });

describe('web alert scheduler with its alarm worker', () => {
	function withWorker(pageClock: (clock: FakeClock) => Clock = heldBack) {
		const clock = new FakeClock(T);
		const worker = alarmWorkerOn(clock);
		const shown: string[] = [];
		const scheduler = new WebAlertScheduler(pageClock(clock), {
			wakeSignals: () => () => {},
			locks: () => undefined,
			permission: () => 'granted',
			workers: () => undefined,
			pageNotification: (_title, options) => void shown.push(`${options.tag} at +${clock.now() - T}`),
			alarmWorker: worker.start
		});
		const advance = async (ms: number) => {
			clock.advance(ms);
			await settle();
		};
		return { clock, worker, shown, scheduler, advance };
	}

	it('delivers at each instant while the page\'s own timers are held back', async () => {
		const s = withWorker();
		await s.scheduler.sync([alert(1012, T + 1000), alert(1002, T + 2500)]);
		await s.advance(1000);
		await s.advance(1500);
		expect(s.shown).toEqual(['1012 at +1000', '1002 at +2500']);
		expect(s.worker.started()).toBe(1);
	});

	it('moves the alarms with the round: after a pause and resume only the new instants ring', async () => {
		const s = withWorker();
		await s.scheduler.sync([alert(1001, T + 1000), alert(1002, T + 2000)]);
		await s.advance(500);
		await s.scheduler.sync([alert(1001, T + 4000), alert(1002, T + 5000)]);
		expect(s.worker.lists.at(-1)).toEqual([
			{ key: `1001:${T + 4000}`, at: T + 4000 },
			{ key: `1002:${T + 5000}`, at: T + 5000 }
		]);
		await s.advance(3500);
		await s.advance(1000);
		expect(s.shown).toEqual(['1001 at +4000', '1002 at +5000']);
	});

	it('takes every alarm off on a stop or a reset', async () => {
		const s = withWorker();
		await s.scheduler.sync([alert(1002, T + 2000)]);
		await s.scheduler.cancelAll();
		expect(s.worker.lists.at(-1)).toEqual([]);
		await s.advance(5000);
		expect([s.shown, s.clock.armed]).toEqual([[], 0]);
	});

	it('starts no worker while nothing is to come', async () => {
		const s = withWorker();
		await s.scheduler.cancelAll();
		await s.scheduler.sync([alert(1002, T - 10)]);
		expect(s.worker.started()).toBe(0);
		expect(s.shown).toEqual(['1002 at +0']);
	});

	it.each([
		{ name: 'the worker, the page\'s timer and show in one turn', show: 'same turn' },
		{ name: 'the worker and the page\'s timer, show a second later', show: 'later' },
		{ name: 'show before either timer', show: 'before' }
	])('delivers a key once when every path fires for it: $name', async ({ show }) => {
		const s = withWorker((clock) => clock);
		const end = alert(1002, T + 1000);
		await s.scheduler.sync([end]);
		if (show === 'before') {
			s.clock.advance(1000);
			await s.scheduler.show(end);
		} else {
			s.clock.advance(1000);
			if (show === 'same turn') void s.scheduler.show(end);
		}
		await s.advance(1000);
		if (show === 'later') await s.scheduler.show(end);
		await s.scheduler.sync([end]);
		await s.advance(1000);
		expect(s.shown).toHaveLength(1);
	});

	it.each([
		{ name: 'no worker can run', start: () => undefined },
		{
			name: 'starting the worker throws',
			start: () => {
				throw new DOMException('blocked by the policy', 'SecurityError');
			}
		}
	])('the page\'s own timers deliver when $name', async ({ start }) => {
		const clock = new FakeClock(T);
		const shown: string[] = [];
		const scheduler = new WebAlertScheduler(clock, {
			wakeSignals: () => () => {},
			locks: () => undefined,
			permission: () => 'granted',
			workers: () => undefined,
			pageNotification: (_title, options) => void shown.push(options.tag),
			alarmWorker: start
		});
		await scheduler.sync([alert(1012, T + 1000)]);
		await scheduler.sync([alert(1012, T + 1000), alert(1002, T + 2000)]);
		clock.advance(2000);
		await settle();
		expect(shown).toEqual(['1012', '1002']);
	});
});

describe('web alert delivery', () => {
	const container = (reg: TimerWorkerRegistration | undefined, ready: Promise<TimerWorkerRegistration> = new Promise(() => {})) => {
		const lookups: string[] = [];
		const workers: WorkerContainer = {
			getRegistration: async () => (lookups.push('lookup'), reg),
			ready
		};
		return { workers, lookups };
	};

	it.each([
		{ name: 'no service workers', make: () => undefined, via: ['page'] },
		{ name: 'nothing registered', make: () => container(undefined).workers, via: ['page'] },
		{ name: 'an active registration', make: (shown: Shown[]) => container(registration(shown)).workers, via: ['registration'] },
		{
			name: 'a registration whose showing fails',
			make: (shown: Shown[]) => container(registration(shown, { fails: true })).workers,
			via: ['page']
		},
		{
			name: 'a registration that cannot show',
			make: (shown: Shown[]) => container(registration(shown, { canShow: false })).workers,
			via: ['worker']
		},
		{
			name: 'a lookup that fails',
			make: (): WorkerContainer => ({ getRegistration: () => Promise.reject(new Error('SecurityError')), ready: new Promise(() => {}) }),
			via: ['page']
		}
	])('$name: shown by $via', async ({ make, via }) => {
		const shown: Shown[] = [];
		const s = setup({ workers: () => make(shown), pageNotification: (title, o) => void shown.push({ via: 'page', title, tag: o.tag }) });
		await s.scheduler.show(alert(1002, T));
		expect(shown.map((each) => each.via)).toEqual(via);
	});

	it('the worker gets the SHOW message with every field the worker needs', async () => {
		const posted: unknown[] = [];
		const reg = { active: { postMessage: (m: unknown) => void posted.push(m) } };
		const s = setup({ workers: () => container(reg).workers });
		await s.scheduler.show(alert(1001, T, true));
		expect(posted).toEqual([
			{
				type: 'SHOW',
				alert: { id: 1001, title: 'Quillet', body: 'body 1001', sound: true, icon: '/icons/icon-192.png', key: 'メインタイマー', kind: 'warning' }
			}
		]);
	});

	it('waits for a worker still installing, at most 2 s, and keeps the registration once found', async () => {
		const shown: Shown[] = [];
		let ready!: (reg: TimerWorkerRegistration) => void;
		const installing = registration(shown, { active: false });
		const { workers, lookups } = container(installing, new Promise((resolve) => (ready = resolve)));
		const s = setup({ workers: () => workers, pageNotification: (title, o) => void shown.push({ via: 'page', title, tag: o.tag }) });

		const first = s.scheduler.show(alert(1012, T));
		await settle();
		s.clock.advance(WORKER_WAIT_MS);
		await first;
		expect(shown.map((each) => each.via)).toEqual(['page']);

		const second = s.scheduler.show(alert(1022, T));
		await settle();
		s.clock.advance(WORKER_WAIT_MS - 1);
		ready(registration(shown));
		await second;
		await s.scheduler.show(alert(1032, T));
		expect(shown.map((each) => `${each.via} ${each.tag}`)).toEqual(['page 1012', 'registration 1022', 'registration 1032']);
		expect(lookups).toEqual(['lookup', 'lookup']);
	});

	it.each([
		{ sound: true, extra: { silent: false, vibrate: [200, 100, 200] } },
		{ sound: false, extra: { silent: true } }
	])('shows with the options of the timer screen, sound $sound', async ({ sound, extra }) => {
		const options: unknown[] = [];
		const s = setup({ pageNotification: (title, o) => void options.push([title, o]) });
		await s.scheduler.show(alert(1002, T, sound));
		expect(options).toEqual([
			[
				'Quillet',
				{
					body: 'body 1002',
					tag: '1002',
					icon: '/icons/icon-192.png',
					badge: '/icons/icon-192.png',
					requireInteraction: true,
					data: { key: 'メインタイマー', kind: 'expire', url: '/app?page=timer' },
					...extra
				}
			]
		]);
	});

	it('a page notification that throws is ignored and stays delivered', async () => {
		let tries = 0;
		const s = setup({
			pageNotification: () => {
				tries++;
				throw new TypeError('Illegal constructor');
			}
		});
		await expect(s.scheduler.show(alert(1002, T))).resolves.toBeUndefined();
		await s.scheduler.sync([alert(1002, T)]);
		expect(tries).toBe(1);
	});
});

describe('the page facilities', () => {
	afterEach(() => {
		vi.unstubAllGlobals();
	});

	it('offers no worker registration under a native shell', () => {
		vi.stubGlobal('window', { __QUILLET__: { invoke: async () => null, Channel: class {} } });
		vi.stubGlobal('navigator', { serviceWorker: { getRegistration: async () => undefined } });
		expect(pageDeps.workers()).toBeUndefined();
	});

	it('reads the permission of the page notification, and none without one', () => {
		vi.stubGlobal('Notification', Object.assign(function () {}, { permission: 'denied' }));
		expect(pageDeps.permission()).toBe('denied');
		vi.stubGlobal('Notification', undefined);
		expect(pageDeps.permission()).toBeUndefined();
	});
});
