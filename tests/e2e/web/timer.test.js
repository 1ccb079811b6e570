// The timer screen in Chromium: the round navigator, start and the reset confirmation, the
// settings dialog with its limit fields and notification preferences, and the dial's warning.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { openPage, seedStorage, startSite } from './harness.js';

const DONE = { 'quillet-onboarding-completed': '1' };
const MAIN_TIMER = 'メインタイマー';

/** @type {Awaited<ReturnType<typeof startSite>>} */
let site;

before(async () => {
	site = await startSite();
});

after(async () => {
	await site?.stop();
});

/** @param {Record<string, string>} [stored] */
async function timerPage(stored = DONE) {
	const { page, errors } = await openPage(site.context);
	await page.setViewportSize({ width: 1280, height: 900 });
	await seedStorage(page, stored);
	await page.goto(`${site.origin}/app?page=timer`, { waitUntil: 'networkidle' });
	return { page, errors, main: page.locator('main') };
}

/**
 * @param {import('playwright-core').Page} page
 * @param {string} dial "main" or a sub-timer's label
 */
const dialText = (page, dial) => page.locator(`[data-timer-dial="${dial}"] [data-dial-text]`).innerText();

/** @param {import('playwright-core').Page} page */
const storedJson = (page, /** @type {string} */ key) =>
	page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? 'null'), key);

describe('the timer screen', () => {
	it('steps the round, and asks before resetting a started round', async () => {
		const { page, errors, main } = await timerPage();
		const round = main.locator('[data-round-label]');
		assert.equal(await round.innerText(), 'Round 1');
		assert.equal(await main.getByRole('button', { name: '前のラウンド' }).count(), 0);
		await main.getByRole('button', { name: '次のラウンド' }).click();
		assert.equal(await round.innerText(), 'Round 2');
		await main.getByRole('button', { name: '前のラウンド' }).click();
		assert.equal(await round.innerText(), 'Round 1');

		// A round never started resets at once and keeps its number.
		await main.getByRole('button', { name: 'リセット' }).click();
		await page.waitForTimeout(300);
		assert.equal(await page.getByRole('dialog').count(), 0);
		assert.equal(await round.innerText(), 'Round 1');
		assert.equal(await main.getByText('ラウンド開始時刻を他のアプリで共有').count(), 0);

		await main.getByRole('button', { name: 'スタート' }).click();
		await page.waitForFunction(() => document.querySelector('[data-timer-dial="main"] [data-dial-text]')?.textContent === '24:59');
		await main.getByText('ラウンド開始時刻を他のアプリで共有').waitFor();
		assert.deepEqual(
			await main.locator('[data-round-share] button').evaluateAll((buttons) => buttons.map((b) => b.getAttribute('aria-label'))),
			['Discordで共有', 'LINEで共有', 'WhatsAppで共有', 'Messengerで共有', 'クリップボードにコピー']
		);

		const confirm = page.getByRole('dialog', { name: 'タイマーをリセットしますか？' });
		await main.getByRole('button', { name: 'リセット' }).click();
		await confirm.getByText('進行中のラウンドが破棄されます。この操作は取り消せません。').waitFor();
		await confirm.getByRole('button', { name: 'キャンセル' }).click();
		await confirm.waitFor({ state: 'detached' });
		assert.equal((await storedJson(page, 'quillet:timer-state')).running, true);

		await main.getByRole('button', { name: 'リセット' }).click();
		await confirm.getByRole('button', { name: 'リセット' }).click();
		await confirm.waitFor({ state: 'detached' });
		assert.equal(await round.innerText(), 'Round 2');
		assert.equal(await dialText(page, 'main'), '25:00');
		assert.equal(await main.getByText('ラウンド開始時刻を他のアプリで共有').count(), 0);
		const record = await storedJson(page, 'quillet:timer-state');
		assert.deepEqual([record.running, record.round, record.roundStartedAt], [false, 2, null]);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('changes the limit only on 確定, clamping what is typed', async () => {
		const { page, errors, main } = await timerPage();
		const dialog = page.getByRole('dialog', { name: '設定' });
		const minutes = dialog.getByRole('spinbutton', { name: '分' });
		const seconds = dialog.getByRole('spinbutton', { name: '秒' });

		await main.getByRole('button', { name: '設定' }).click();
		assert.deepEqual([await minutes.inputValue(), await seconds.inputValue()], ['25', '0']);
		await minutes.fill('120');
		await seconds.fill('75');
		assert.deepEqual([await minutes.inputValue(), await seconds.inputValue()], ['90', '59']);
		await dialog.getByRole('button', { name: '閉じる' }).click();
		await dialog.waitFor({ state: 'detached' });
		assert.equal(await dialText(page, 'main'), '25:00');

		await main.getByRole('button', { name: '設定' }).click();
		assert.deepEqual([await minutes.inputValue(), await seconds.inputValue()], ['25', '0']);
		await minutes.fill('8');
		await seconds.fill('');
		await dialog.getByRole('button', { name: '確定' }).click();
		await dialog.waitFor({ state: 'detached' });
		assert.deepEqual(
			[await dialText(page, 'main'), await dialText(page, '残り10分'), await dialText(page, '残り5分'), await dialText(page, '残り3分')],
			['08:00', '--:--', '03:00', '05:00']
		);
		assert.equal(await main.locator('[data-timer-dial="残り10分"]').getByText('無効').count(), 1);
		assert.equal((await storedJson(page, 'quillet:timer-state')).baseSeconds, 480);

		await main.getByRole('button', { name: '設定' }).click();
		await minutes.fill('90');
		await seconds.fill('59');
		await dialog.getByRole('button', { name: '確定' }).click();
		await dialog.waitFor({ state: 'detached' });
		assert.equal((await storedJson(page, 'quillet:timer-state')).baseSeconds, 5400);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('switches sound and the advance notice at once', async () => {
		const { page, errors, main } = await timerPage();
		await main.getByRole('button', { name: 'サウンドをオンにする' }).click();
		await main.getByRole('button', { name: 'サウンドをオフにする' }).waitFor();

		await main.getByRole('button', { name: '設定' }).click();
		const dialog = page.getByRole('dialog', { name: '設定' });
		const sound = dialog.getByRole('switch', { name: 'サウンドの切り替え' });
		assert.equal(await sound.getAttribute('aria-checked'), 'true');
		await dialog.getByRole('button', { name: '1分' }).click();
		assert.equal(await dialog.getByRole('button', { name: '1分' }).getAttribute('aria-pressed'), 'true');
		assert.equal(await dialog.getByRole('button', { name: '30秒' }).getAttribute('aria-pressed'), 'false');
		await dialog.getByText('メインタイマー終了の1分前にお知らせします').waitFor();
		await sound.click();
		assert.equal(await sound.getAttribute('aria-checked'), 'false');

		const prefs = await storedJson(page, 'quillet:notification-prefs');
		assert.deepEqual([prefs.secondsBefore, prefs.muted], [60, true]);
		// Without "確定" the limit stays, and the round was not touched.
		await dialog.getByRole('button', { name: '閉じる' }).click();
		assert.equal((await storedJson(page, 'quillet:timer-state')).baseSeconds, 1500);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('shows a stored advance notice outside the choices as seconds', async () => {
		const prefs = JSON.stringify({ version: 2, enabled: true, secondsBefore: 45, muted: true, haptics: true });
		const { page, main } = await timerPage({ ...DONE, 'quillet:notification-prefs': prefs });
		await main.getByRole('button', { name: '設定' }).click();
		await page.getByRole('dialog', { name: '設定' }).getByText('メインタイマー終了の45秒前にお知らせします').waitFor();
		await page.close();
	});

	it('turns the main dial to its warning look and says so once', async () => {
		const startedAt = Date.now() - (1500 - 32) * 1000;
		const record = JSON.stringify({
			running: true,
			baseSeconds: 1500,
			round: 4,
			timers: { [MAIN_TIMER]: { startedAt, pausedRemaining: null } },
			notified: {},
			roundStartedAt: startedAt
		});
		const { page, errors, main } = await timerPage({ ...DONE, 'quillet:timer-state': record });
		const dial = main.locator('[data-timer-dial="main"]');
		assert.equal(await dial.getAttribute('data-look'), 'normal');
		await page.waitForFunction(() => document.querySelector('[data-timer-dial="main"]')?.getAttribute('data-look') === 'warning', null, { timeout: 5000 });
		const region = dial.locator('[aria-live="assertive"]');
		assert.equal(await region.innerText(), 'タイマーの残り時間がわずかです');
		assert.match((await dial.getAttribute('aria-label')) ?? '', /^タイマー: 00分(30|29|28)秒$/);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('rests the tone\'s audio output after the press on start and wakes it for an alert without one', async () => {
		/** @param {number} seconds */
		const paused = (seconds) => ({ startedAt: null, pausedRemaining: seconds });
		const record = JSON.stringify({
			running: false,
			baseSeconds: 1500,
			round: 2,
			timers: { [MAIN_TIMER]: paused(1400), 残り10分まで: paused(800), 残り5分まで: paused(1100), 残り3分まで: paused(4) },
			notified: {},
			roundStartedAt: Date.now() - 100_000
		});
		const soundOn = JSON.stringify({ version: 2, enabled: true, secondsBefore: 2, muted: false, haptics: true });
		const { page, errors, main } = await timerPage({ ...DONE, 'quillet:timer-state': record, 'quillet:notification-prefs': soundOn });
		// Every state the page's audio output passes through, from its creation on.
		await page.evaluate(() => {
			const Output = window.AudioContext;
			/** @type {string[]} */
			const states = [];
			Object.assign(window, { outputStates: states });
			window.AudioContext = class extends Output {
				/** @param {AudioContextOptions} [options] */
				constructor(options) {
					super(options);
					const note = () => states.push(this.state);
					note();
					this.addEventListener('statechange', note);
				}
			};
		});
		await main.getByRole('button', { name: 'スタート' }).click();
		await page.waitForFunction(
			() => {
				const states = /** @type {string[]} */ (Reflect.get(window, 'outputStates'));
				return states.filter((s, i) => s !== states[i - 1]).join(' ').endsWith('running suspended running suspended');
			},
			null,
			{ timeout: 12_000 }
		);
		assert.equal((await storedJson(page, 'quillet:timer-state')).notified['残り3分まで:expire'] !== undefined, true);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('draws the eye to finished timers with a pulse that ends, leaving the alarm look', async () => {
		const startedAt = Date.now() - 1_600_000;
		const started = { startedAt, pausedRemaining: null };
		const record = JSON.stringify({
			running: true,
			baseSeconds: 1500,
			round: 3,
			timers: { [MAIN_TIMER]: started, 残り10分まで: started, 残り5分まで: started, 残り3分まで: started },
			notified: {},
			roundStartedAt: startedAt
		});
		const { page, errors, main } = await timerPage({ ...DONE, 'quillet:timer-state': record });
		await page.waitForFunction(() => document.querySelectorAll('[data-look="finished"]').length === 4);
		const animations = await page.evaluate(() =>
			document.getAnimations().map((animation) => {
				const target = /** @type {KeyframeEffect} */ (animation.effect).target;
				return {
					dial: target?.closest('[data-timer-dial]')?.getAttribute('data-timer-dial'),
					endTime: Number(animation.effect?.getComputedTiming().endTime)
				};
			})
		);
		// The main dial's ring and each sub-timer's text pulse, and none of them for ever.
		assert.deepEqual([...new Set(animations.map((a) => a.dial))].sort(), ['main', '残り10分', '残り3分', '残り5分'].sort());
		assert.ok(
			animations.every((a) => Number.isFinite(a.endTime) && a.endTime <= 15_000),
			JSON.stringify(animations)
		);
		assert.equal(await main.locator('[data-timer-dial="main"]').getAttribute('data-look'), 'finished');
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('explains notifications in a plain browser once they are allowed', async () => {
		await site.context.grantPermissions(['notifications'], { origin: site.origin });
		try {
			const { page, main } = await timerPage();
			assert.equal(await main.locator('[data-notification-banner]').count(), 0);
			await main.getByRole('button', { name: '設定' }).click();
			const dialog = page.getByRole('dialog', { name: '設定' });
			assert.equal(await dialog.getByRole('switch', { name: 'プッシュ通知の切り替え' }).getAttribute('aria-checked'), 'true');
			await dialog.getByText('ブラウザ版はタブが休止すると通知が遅れることがあります', { exact: false }).waitFor();
			assert.equal(await dialog.getByRole('alert').count(), 0);
			await page.close();
		} finally {
			await site.context.clearPermissions();
		}
	});
});
