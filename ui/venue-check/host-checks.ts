/**
 * The venue check's readings where the page runs: the desktop program answers the clock and the
 * data folder through its own commands; a browser can tell only whether its own store takes a
 * write, and never knows the clock.
 */
import { isObject } from '$lib/guards';
import { invokeNative, isDesktopShell } from '$lib/platform';
import { pageStore, readStored, removeStored, writeStored, type KeyValueStore } from '$lib/storage';
import { ALERT_TITLE, type Alert } from 'ui/timer/alerts';
import { alertTone, notificationController } from 'ui/timer/controller-instance';
import { pageWakeLock } from 'ui/timer/keep-awake';
import { MAIN_TIMER } from 'ui/timer/timers';
import type { Reading, VenueCheckDeps } from './venue-check.svelte';

export const TEST_NOTIFICATION_BODY = '会場チェック：テスト通知です';
/** Outside the ids of the round's alerts, so the test never stands in for one of them. */
export const TEST_NOTIFICATION_ID = 1999;
const STORE_PROBE_KEY = 'quillet:venue-check';

const UNKNOWN: Reading = { state: 'unknown', text: '不明' };

export function readSyncState(answer: unknown): Reading {
	const synchronized = isObject(answer) ? answer.synchronized : undefined;
	if (synchronized === true) return { state: 'ok', text: '同期しています' };
	if (synchronized === false) return { state: 'failed', text: '同期していません。時刻合わせの設定を確認してください' };
	return UNKNOWN;
}

export function readDataFolder(answer: unknown): Reading {
	if (isObject(answer) && answer.writable === true) return { state: 'ok', text: '書き込めます' };
	if (isObject(answer) && typeof answer.message === 'string') console.warn('[venue-check] data folder:', answer.message);
	return { state: 'failed', text: '書き込めません。空き容量と保存先の権限を確認してください' };
}

/** A browser's store: a value written, read back and removed. */
export function probeStore(store: KeyValueStore | null, now: number): Reading {
	const value = String(now);
	const kept = writeStored(STORE_PROBE_KEY, value, store) && readStored(STORE_PROBE_KEY, store) === value;
	removeStored(STORE_PROBE_KEY, store);
	return kept ? { state: 'ok', text: '書き込めます' } : { state: 'failed', text: 'この端末に保存できません。ブラウザの設定を確認してください' };
}

export const testAlert = (at: number, sound: boolean): Alert => ({
	id: TEST_NOTIFICATION_ID,
	key: MAIN_TIMER,
	kind: 'expire',
	at,
	title: ALERT_TITLE,
	body: TEST_NOTIFICATION_BODY,
	sound
});

async function sendTestNotification(): Promise<void> {
	const controller = notificationController();
	await controller.init();
	const { settings, scheduler } = controller;
	if (!settings.enabled) throw new Error('通知がオフになっています。タイマーの通知をオンにしてください');
	if (!settings.armed) throw new Error('通知が許可されていません');
	if (!scheduler) throw new Error('テスト通知を送れませんでした');
	await scheduler.show(testAlert(Date.now(), !settings.prefs.muted));
}

async function keepAwake(): Promise<Reading> {
	const refused: Reading = { state: 'failed', text: 'この環境では画面の点灯を保てません。省電力の設定を確認してください' };
	const wakeLock = pageWakeLock();
	if (!wakeLock) return refused;
	try {
		await (await wakeLock.request('screen')).release();
		return { state: 'ok', text: 'ラウンド中は画面を点灯したままにします' };
	} catch {
		return refused;
	}
}

export function hostChecks(): VenueCheckDeps {
	const desktop = isDesktopShell();
	return {
		playTone() {
			const tone = alertTone();
			tone.prime();
			tone.play(3);
		},
		sendTestNotification,
		keepAwake,
		clock: async () => (desktop ? readSyncState(await invokeNative('plugin:clock|sync_state')) : UNKNOWN),
		dataFolder: async () =>
			desktop ? readDataFolder(await invokeNative('plugin:data-folder|check_writable')) : probeStore(pageStore(), Date.now())
	};
}
