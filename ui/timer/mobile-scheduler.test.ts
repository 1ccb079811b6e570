import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { alertFor } from './alert-fixtures';
import { FakeClock } from '$lib/testing/fakes';
import type { LocalNotification, MobileLocalNotifications, ScheduleAnswer } from '$lib/platform';
import { LEAD_MS, MobileAlertScheduler } from './mobile-scheduler';

const T = Date.UTC(2026, 8, 6, 10, 0, 0);

const alert = alertFor;

/**
 * The system's schedule: pending ids, and a log of what was asked. Calls resolve only when the
 * test lets them (`gate`), so the order of overlapping operations shows.
 */
class StandInSystem implements MobileLocalNotifications {
	pending = new Set<number>();
	log: string[] = [];
	scheduled: LocalNotification[] = [];
	failing = new Set<'getPending' | 'cancel' | 'schedule'>();
	answer: ScheduleAnswer | undefined = undefined;
	gate: Promise<void> = Promise.resolve();

	async getPending() {
		await this.gate;
		if (this.failing.has('getPending')) throw new Error('plugin busy');
		return { notifications: [...this.pending].map((id) => ({ id })) };
	}

	async cancel({ notifications }: { notifications: { id: number }[] }) {
		await this.gate;
		if (this.failing.has('cancel')) throw new Error('cancel refused');
		this.log.push(`cancel ${notifications.map((n) => n.id).join(',')}`);
		for (const { id } of notifications) this.pending.delete(id);
	}

	async schedule({ notifications }: { notifications: LocalNotification[] }) {
		await this.gate;
		if (this.failing.has('schedule')) throw new Error('schedule refused');
		this.log.push(`schedule ${notifications.map((n) => n.id).join(',')}`);
		for (const n of notifications) this.pending.add(n.id);
		this.scheduled.push(...notifications);
		return this.answer;
	}

	checkPermissions = async () => ({ display: 'granted' });
	requestPermissions = async () => ({ display: 'granted' });
}

let warn: MockInstance<typeof console.warn>;
let error: MockInstance<typeof console.error>;
beforeEach(() => {
	warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
	error = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
	vi.restoreAllMocks();
});

function setup() {
	const clock = new FakeClock(T);
	const system = new StandInSystem();
	return { clock, system, scheduler: new MobileAlertScheduler(system, clock) };
}

describe('mobile alert scheduler', () => {
	it('sweeps the old numbering once, replaces the timer range and leaves other ids alone', async () => {
		const s = setup();
		s.system.pending = new Set([7, 999, 1002, 1099, 1100, 2001]);
		await s.scheduler.sync([alert(1012, T + 60_000), alert(1002, T + 120_000)]);
		s.system.pending.add(3);
		await s.scheduler.sync([alert(1002, T + 120_000)]);
		expect(s.system.log).toEqual(['cancel 7,999', 'cancel 1002,1099', 'schedule 1012,1002', 'cancel 1012,1002', 'schedule 1002']);
		expect([...s.system.pending].sort()).toEqual([1002, 1100, 2001, 3].sort());
	});

	it('tries the sweep again at the next sync until it succeeds; the sync goes on meanwhile', async () => {
		const s = setup();
		s.system.pending = new Set([5]);
		s.system.failing.add('getPending');
		await s.scheduler.sync([alert(1002, T + 60_000)]);
		expect(s.system.log).toEqual(['schedule 1002']);
		expect(warn.mock.calls.map((call) => call[0])).toEqual(['[notif] legacy sweep failed', '[notif] cancel pending failed']);

		s.system.failing.clear();
		await s.scheduler.sync([alert(1002, T + 60_000)]);
		await s.scheduler.sync([alert(1002, T + 60_000)]);
		expect(s.system.log.filter((line) => line === 'cancel 5')).toHaveLength(1);
	});

	it('runs operations one after another in the order they were asked for', async () => {
		const s = setup();
		let open!: () => void;
		s.system.gate = new Promise((resolve) => (open = resolve));
		const calls = [
			s.scheduler.sync([alert(1002, T + 60_000)]),
			s.scheduler.cancelAll(),
			s.scheduler.show(alert(1012, T)),
			s.scheduler.sync([alert(1001, T + 30_000)])
		];
		expect(s.system.log).toEqual([]);
		open();
		await Promise.all(calls);
		expect(s.system.log).toEqual(['schedule 1002', 'cancel 1002', 'schedule 1012', 'cancel 1012', 'schedule 1001']);
	});

	it('a failing operation is logged and the queue goes on', async () => {
		const s = setup();
		s.system.failing.add('schedule');
		await expect(s.scheduler.sync([alert(1002, T + 60_000)])).resolves.toBeUndefined();
		s.system.failing.clear();
		await s.scheduler.sync([alert(1012, T + 60_000)]);
		expect(error).toHaveBeenCalledWith('[notif] scheduler task failed', expect.any(Error));
		expect(s.system.log).toEqual(['schedule 1012']);
	});

	it('leaves alerts due within 250 ms to the firing check', async () => {
		const s = setup();
		await s.scheduler.sync([alert(1012, T + LEAD_MS), alert(1022, T + LEAD_MS + 1), alert(1032, T - 1000)]);
		expect(s.system.log).toEqual(['schedule 1022']);
		await s.scheduler.sync([alert(1012, T + 200)]);
		expect(s.system.log).toEqual(['schedule 1022', 'cancel 1022']);
	});

	it.each([
		{ sound: true, fields: { channelId: 'timer-alerts-v2', sound: 'alert.wav' } },
		{ sound: false, fields: { channelId: 'timer-alerts-silent-v2' } }
	])('local notification with sound $sound', async ({ sound, fields }) => {
		const s = setup();
		await s.scheduler.sync([alert(1001, T + 30_000, sound)]);
		expect(s.system.scheduled).toEqual([
			{
				id: 1001,
				title: 'Quillet',
				body: 'body 1001',
				schedule: { at: new Date(T + 30_000), allowWhileIdle: true },
				isExactNotification: true,
				isExactMandatory: false,
				smallIcon: 'ic_stat_icon',
				iconColor: '#0891b2',
				group: 'quillet-timer',
				threadIdentifier: 'quillet-timer',
				extra: { key: 'メインタイマー', kind: 'warning' },
				...fields
			}
		]);
	});

	it('show schedules the alert 1.5 s from now', async () => {
		const s = setup();
		s.clock.advance(10_000);
		await s.scheduler.show(alert(1002, T - 5000));
		expect(s.system.scheduled.map((n) => n.schedule.at.getTime())).toEqual([T + 10_000 + 1500]);
	});

	it('logs a warning in the answer to a schedule request', async () => {
		const s = setup();
		s.system.answer = { warning: { code: 'exact_alarm_denied', message: 'inexact' } };
		await s.scheduler.sync([alert(1002, T + 60_000)]);
		expect(warn).toHaveBeenCalledWith('[notif] schedule warning', 'exact_alarm_denied', 'inexact');
	});
});
