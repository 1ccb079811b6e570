import { afterEach, describe, expect, it, vi } from 'vitest';
import { alertFor, settle } from './alert-fixtures';
import type { Clock } from '$lib/clock';
import { FakeClock } from '$lib/testing/fakes';
import { deliveryKey } from './alerts';
import { DesktopAlertScheduler, nativeNotifier, RECHECK_MS, type DesktopNotifier } from './desktop-scheduler';

const T = Date.UTC(2026, 8, 6, 10, 0, 0);

const alert = alertFor;


function notifier(over: Partial<DesktopNotifier> = {}) {
	const posted: string[] = [];
	const asked: string[] = [];
	const n: DesktopNotifier = {
		allowed: async () => true,
		requestPermission: async () => (asked.push('request'), 'granted'),
		post: async (title, body, sound) => void posted.push(`${title}|${body}${sound ? '|sound' : ''}`),
		...over
	};
	return { n, posted, asked };
}

function setup(over: Partial<DesktopNotifier> = {}, clock: Clock = new FakeClock(T)) {
	const { n, posted, asked } = notifier(over);
	let wake: (() => void) | undefined;
	let listening = 0;
	const scheduler = new DesktopAlertScheduler(clock, n, (run) => {
		wake = run;
		listening++;
		return () => listening--;
	});
	return { scheduler, posted, asked, wake: () => wake?.(), listening: () => listening };
}

/** A page whose one-shot timers never fire, as a throttled hidden page's may not. */
class ThrottledClock extends FakeClock {
	override after() {
		return () => {};
	}
}

describe('desktop alert scheduler', () => {
	it('delivers each alert at its due instant, not before', async () => {
		const clock = new FakeClock(T);
		const s = setup({}, clock);
		await s.scheduler.sync([alert(1012, T + 900_000), alert(1002, T + 1_500_000, true)]);
		clock.advance(899_999);
		await settle();
		expect(s.posted).toEqual([]);
		clock.advance(1);
		await settle();
		expect(s.posted).toEqual(['Quillet|body 1012']);
		clock.advance(600_000);
		await settle();
		expect(s.posted).toEqual(['Quillet|body 1012', 'Quillet|body 1002|sound']);
		expect(clock.armed).toBe(0);
	});

	it.each([
		{ name: 'its timer first, then show', order: ['timer', 'show'] },
		{ name: 'show first, then its timer', order: ['show', 'timer'] },
		{ name: 'both in the same turn', order: ['both'] }
	])('its timer and show racing never deliver a key twice: $name', async ({ order }) => {
		const clock = new FakeClock(T);
		const s = setup({}, clock);
		const end = alert(1002, T + 1000);
		await s.scheduler.sync([end]);
		for (const step of order) {
			if (step === 'timer') clock.advance(1000);
			if (step === 'show') await s.scheduler.show(end);
			if (step === 'both') {
				clock.advance(1000);
				void s.scheduler.show(end);
			}
			await settle();
		}
		clock.advance(RECHECK_MS * 2);
		await s.scheduler.sync([end]);
		s.wake();
		await settle();
		expect(s.posted).toEqual(['Quillet|body 1002']);
	});

	it('a resumed alert has a new key and is delivered again', async () => {
		const s = setup();
		const first = alert(1002, T - 10);
		await s.scheduler.sync([first]);
		await s.scheduler.sync([{ ...first, at: T - 5 }]);
		expect(s.posted).toHaveLength(2);
		expect(deliveryKey(first)).not.toBe(deliveryKey({ ...first, at: T - 5 }));
	});

	it('alerts already due at a sync go out at once', async () => {
		const s = setup();
		await s.scheduler.sync([alert(1012, T - 60_000), alert(1022, T), alert(1002, T + 1)]);
		expect(s.posted).toEqual(['Quillet|body 1012', 'Quillet|body 1022']);
	});

	it('the 15 s recheck catches an alert whose timer never fired', async () => {
		const clock = new ThrottledClock(T);
		const s = setup({}, clock);
		await s.scheduler.sync([alert(1002, T + 20_000)]);
		clock.advance(RECHECK_MS);
		await settle();
		expect(s.posted).toEqual([]);
		clock.advance(RECHECK_MS);
		await settle();
		expect(s.posted).toEqual(['Quillet|body 1002']);
		// Nothing left armed: the recheck has stopped.
		expect(clock.armed).toBe(0);
	});

	it('waking the window runs a pass at once; listeners are installed once', async () => {
		const clock = new ThrottledClock(T);
		const s = setup({}, clock);
		await s.scheduler.sync([alert(1002, T + 5000)]);
		await s.scheduler.sync([alert(1002, T + 5000)]);
		clock.jump(6000);
		s.wake();
		await settle();
		expect(s.posted).toEqual(['Quillet|body 1002']);
		expect(s.listening()).toBe(1);
		s.scheduler.dispose();
		expect(s.listening()).toBe(0);
	});

	it('cancelAll leaves nothing armed and nothing to deliver', async () => {
		const clock = new FakeClock(T);
		const s = setup({}, clock);
		await s.scheduler.sync([alert(1001, T + 1000), alert(1002, T + 2000)]);
		await s.scheduler.cancelAll();
		expect(clock.armed).toBe(0);
		clock.advance(60_000);
		s.wake();
		await settle();
		expect(s.posted).toEqual([]);
	});

	it.each([
		{ answer: 'granted', posted: ['Quillet|body 1002'] },
		{ answer: 'denied', posted: [] },
		{ answer: 'prompt', posted: [] }
	])('not allowed: asks once, answer $answer', async ({ answer, posted }) => {
		const s = setup({ allowed: async () => false, requestPermission: async () => answer });
		const end = alert(1002, T);
		await s.scheduler.sync([end]);
		await s.scheduler.show(end);
		expect(s.posted).toEqual(posted);
	});

	it('a failed delivery is logged, stays delivered and is not retried', async () => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		let tries = 0;
		const s = setup({
			post: async () => {
				tries++;
				throw new Error('daemon gone');
			}
		});
		const end = alert(1002, T);
		await s.scheduler.sync([end]);
		await s.scheduler.sync([end]);
		await s.scheduler.show(end);
		expect(tries).toBe(1);
		expect(warn).toHaveBeenCalledWith('[notif] desktop delivery failed', expect.any(Error));
		warn.mockRestore();
	});
});

describe('the native notification command', () => {
	const global = globalThis as { window?: unknown };
	afterEach(() => {
		delete global.window;
	});

	it.each([
		{ sound: true, options: { title: 'Quillet', body: 'メインタイマー 終了しました', sound: 'default' } },
		{ sound: false, options: { title: 'Quillet', body: 'メインタイマー 終了しました' } }
	])('sound $sound', async ({ sound, options }) => {
		const calls: unknown[] = [];
		global.window = { __QUILLET__: { invoke: async (cmd: string, args: unknown) => void calls.push([cmd, args]), Channel: class {} } };
		await nativeNotifier.post('Quillet', 'メインタイマー 終了しました', sound);
		expect(calls).toEqual([['plugin:notification|notify', { options }]]);
	});
});
