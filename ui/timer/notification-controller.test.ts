import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import type { Alert } from './alerts';
import { DesktopAlertScheduler, type DesktopNotifier } from './desktop-scheduler';
import type { AlertScheduler } from './hand-over';
import { NotificationController, PERMISSION_WAIT_MS } from './notification-controller.svelte';
import { NOTIFICATION_PREFS_KEY } from './notification-prefs';
import { NotificationSettings } from './notification-settings.svelte';
import type { PermissionHost, PermissionState } from './permission';
import { TIMER_STATE_KEY } from './timer-record';
import { TimerStore } from './timer-store.svelte';

const T = Date.UTC(2026, 8, 6, 10, 0, 0);
const settle = () => new Promise<void>((resolve) => setImmediate(resolve));

/** A scheduler that records what it is handed. */
class RecordingScheduler implements AlertScheduler {
	readonly calls: string[] = [];
	readonly shown: Alert[] = [];
	async sync(alerts: Alert[]) {
		this.calls.push(`sync ${alerts.map((a) => a.id).join(',')}`);
	}
	async cancelAll() {
		this.calls.push('cancel');
	}
	async show(alert: Alert) {
		this.shown.push(alert);
	}
}

function permissionHost(initial: PermissionState) {
	let release: (() => void) | undefined;
	const host: PermissionHost & { state: PermissionState; hold(): void } = {
		state: initial,
		hold() {
			host.query = () => new Promise((resolve) => (release = () => resolve(host.state)));
		},
		query: async () => host.state,
		request: async () => host.state
	};
	return { host, release: () => release?.() };
}

interface SetupOptions {
	record?: object;
	prefs?: object;
	permission?: PermissionState;
	scheduler?: (clock: FakeClock) => AlertScheduler;
}

function setup({ record, prefs, permission = 'granted', scheduler }: SetupOptions = {}) {
	const clock = new FakeClock(T);
	const kv = new MemoryStore({
		...(record ? { [TIMER_STATE_KEY]: JSON.stringify(record) } : {}),
		...(prefs ? { [NOTIFICATION_PREFS_KEY]: JSON.stringify(prefs) } : {})
	});
	const timer = new TimerStore({ clock, store: kv });
	const { host, release } = permissionHost(permission);
	const settings = new NotificationSettings({ store: kv, permission: host, secure: () => true });
	const recording = new RecordingScheduler();
	const tones: number[] = [];
	const holds: string[] = [];
	let visibleAgain: (() => void) | undefined;
	const controller = new NotificationController({
		clock,
		timer,
		settings,
		host: 'desktop',
		createScheduler: () => scheduler?.(clock) ?? recording,
		tone: { play: (count) => void tones.push(count) },
		vibrate: () => {},
		holds: {
			acquire: async (reason) => void holds.push(`+${reason}`),
			release: async (reason) => void holds.push(`-${reason}`)
		},
		visibleAgain: (run) => {
			visibleAgain = run;
			return () => (visibleAgain = undefined);
		}
	});
	return { clock, kv, timer, settings, host, release, recording, tones, holds, controller, visible: () => visibleAgain?.() };
}

/** A round of the default limit whose every timer started `ago` ms before T. */
const runningRound = (ago: number) => {
	const startedAt = T - ago;
	const state = { startedAt, pausedRemaining: null };
	return {
		running: true,
		baseSeconds: 1500,
		round: 3,
		timers: { メインタイマー: state, 残り10分まで: state, 残り5分まで: state, 残り3分まで: state },
		notified: {},
		roundStartedAt: startedAt
	};
};

describe('the notification controller', () => {
	it('hands a started round to the scheduler once, 100 ms after the burst of changes', async () => {
		const { clock, timer, recording, controller } = setup();
		await controller.init();
		clock.advance(100);
		recording.calls.length = 0;

		timer.start();
		timer.round = 2;
		clock.advance(99);
		expect(recording.calls).toEqual([]);
		clock.advance(1);
		expect(recording.calls).toEqual(['sync 1001,1002,1012,1022,1032']);
	});

	it.each([
		{ name: 'stop', change: (s: ReturnType<typeof setup>) => s.timer.stop() },
		{ name: 'reset', change: (s: ReturnType<typeof setup>) => s.timer.reset() },
		{ name: 'a new limit', change: (s: ReturnType<typeof setup>) => s.timer.setBase(600) },
		{ name: 'notifications switched off', change: (s: ReturnType<typeof setup>) => s.settings.disable() },
		{ name: 'the permission lost', change: (s: ReturnType<typeof setup>) => (s.settings.permission = 'denied') }
	])('empties the schedule after $name', async (example) => {
		const s = setup();
		await s.controller.init();
		s.timer.start();
		s.clock.advance(100);
		s.recording.calls.length = 0;
		example.change(s);
		s.clock.advance(100);
		expect(s.recording.calls).toEqual(['cancel']);
	});

	it('replaces the schedule when the sound or the advance notice changes', async () => {
		const { clock, timer, settings, controller } = setup({
			scheduler: (c) => new DesktopAlertScheduler(c, notifier.n, () => () => {})
		});
		const notifier = recordingNotifier();
		await controller.init();
		timer.start();
		clock.advance(100);
		settings.setMuted(false);
		settings.setSecondsBefore(60);
		clock.advance(100);
		clock.advance(1439 * 1000);
		await settle();
		expect(notifier.posted).toEqual(['残り10分まで 終了しました|sound', '残り5分まで 終了しました|sound', '残り3分まで 終了しました|sound']);
		clock.advance(1000);
		await settle();
		expect(notifier.posted.at(-1)).toBe('メインタイマー まもなく終了です|sound');
	});

	it('catches up after a restart: alerts that fell due while closed arrive once, silent', async () => {
		const s = setup({ record: runningRound(1600 * 1000), prefs: { version: 2, muted: false } });
		s.host.hold();
		const started = s.controller.init();
		// Nothing is fired before the permission is known, or the alerts would only be marked.
		s.clock.advance(PERMISSION_WAIT_MS - 100);
		expect(s.recording.shown).toEqual([]);
		s.release();
		await started;

		expect(s.recording.shown.map((a) => `${a.id} ${a.sound}`)).toEqual([
			'1001 false',
			'1002 false',
			'1012 false',
			'1022 false',
			'1032 false'
		]);
		expect(s.tones).toEqual([]);
		s.clock.advance(5000);
		expect(s.recording.shown).toHaveLength(5);
		expect(s.timer.hasNotified('メインタイマー', 'expire')).toBe(true);
	});

	it('a permission that never answers holds the alerts back no longer than the wait', async () => {
		const s = setup({ record: runningRound(1499 * 1000), prefs: { version: 2, muted: false } });
		s.host.hold();
		void s.controller.init();
		s.clock.advance(PERMISSION_WAIT_MS);
		await settle();
		// The round's end fell due during the wait: its tone sounds at once; unarmed, nothing is shown.
		expect(s.timer.hasNotified('メインタイマー', 'expire')).toBe(true);
		expect(s.tones).toEqual([6]);
		expect(s.recording.shown).toEqual([]);
		// The answer that comes at last arms the schedule.
		s.release();
		await settle();
		s.clock.advance(100);
		expect(s.recording.calls.at(-1)).toBe('sync ');
		expect(s.settings.armed).toBe(true);
	});

	it('plays the tone with a fresh alert when sound is on', async () => {
		const s = setup({ prefs: { version: 2, muted: false } });
		await s.controller.init();
		s.timer.start();
		s.clock.advance(900 * 1000);
		expect(s.recording.shown.map((a) => a.id)).toEqual([1012]);
		expect(s.tones).toEqual([3]);
	});

	it('marks but does not show alerts while notifications are not allowed', async () => {
		const s = setup({ permission: 'default' });
		await s.controller.init();
		s.timer.start();
		s.clock.advance(900 * 1000);
		expect(s.timer.hasNotified('残り10分まで', 'expire')).toBe(true);
		expect(s.recording.shown).toEqual([]);
	});

	it('keeps the screen awake while the round runs and asks again when the page is visible again', async () => {
		const s = setup({ record: runningRound(1000) });
		await s.controller.init();
		expect(s.holds).toEqual(['+timer']);
		s.visible();
		expect(s.holds).toEqual(['+timer', '+timer']);
		s.timer.stop();
		s.visible();
		expect(s.holds).toEqual(['+timer', '+timer', '-timer']);
	});

	it('writes both records when it starts, and starts only once', async () => {
		const s = setup();
		await Promise.all([s.controller.init(), s.controller.init()]);
		expect(s.kv.values.get(TIMER_STATE_KEY)).toContain('"baseSeconds":1500');
		expect(s.kv.values.get(NOTIFICATION_PREFS_KEY)).toContain('"version":2');
		s.clock.advance(100);
		expect(s.recording.calls).toEqual(['cancel']);
	});
});

function recordingNotifier() {
	const posted: string[] = [];
	const n: DesktopNotifier = {
		allowed: async () => true,
		requestPermission: async () => 'granted',
		post: async (title, body, sound) => void posted.push(`${body}${sound ? '|sound' : ''}`)
	};
	return { n, posted };
}
