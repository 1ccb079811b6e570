// The hall display in Chromium: the timer screen opens it as a window of its own, which follows
// the timer through the shared storage.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { openPage, seedStorage, startSite } from './harness.js';

/** @type {Awaited<ReturnType<typeof startSite>>} */
let site;

before(async () => {
	site = await startSite();
});

after(async () => {
	await site?.stop();
});

/** @param {import('playwright-core').Page} page */
const shown = (page) =>
	page.evaluate(() => ({
		round: document.querySelector('[data-hall-round]')?.textContent ?? null,
		main: document.querySelector('[data-hall-main]')?.textContent ?? null,
		look: document.querySelector('[data-hall-display]')?.getAttribute('data-look') ?? null
	}));

/**
 * Waits until the display shows what `expected` holds; resolves with the milliseconds it took.
 * @param {import('playwright-core').Page} page
 * @param {Record<string, string>} expected
 * @param {number} ms
 */
async function showsWithin(page, expected, ms) {
	const started = Date.now();
	/** @type {Record<string, string | null>} */
	let now = {};
	while (Date.now() - started <= ms) {
		now = await shown(page);
		if (Object.entries(expected).every(([key, value]) => now[key] === value)) return Date.now() - started;
		await new Promise((resolve) => setTimeout(resolve, 25));
	}
	assert.fail(`the display shows ${JSON.stringify(now)}, not ${JSON.stringify(expected)}, after ${ms} ms`);
}

describe('the hall display in a browser', () => {
	it('opens once from the timer screen and follows start, round, stop, limit and reset', async () => {
		const { page, errors } = await openPage(site.context);
		await page.setViewportSize({ width: 1280, height: 900 });
		await seedStorage(page, { 'quillet-onboarding-completed': '1' });
		await page.goto(`${site.origin}/app?page=timer`, { waitUntil: 'networkidle' });
		const main = page.locator('main');
		const pagesBefore = site.context.pages().length;

		const [display] = await Promise.all([
			page.waitForEvent('popup'),
			main.getByRole('button', { name: '会場表示' }).click()
		]);
		await display.waitForLoadState('networkidle');
		assert.equal(new URL(display.url()).pathname, '/display');
		assert.equal(await display.title(), 'クイレット 会場表示');
		assert.deepEqual(await shown(display), { round: 'Round 1', main: '25:00', look: 'normal' });

		// A second press opens no other window.
		let popups = 0;
		page.on('popup', () => (popups += 1));
		await main.getByRole('button', { name: '会場表示' }).click();
		await page.waitForTimeout(500);
		assert.equal(popups, 0);
		assert.equal(site.context.pages().length, pagesBefore + 1);

		await main.getByRole('button', { name: 'スタート' }).click();
		await showsWithin(display, { main: '24:59' }, 2_500);

		await main.getByRole('button', { name: '次のラウンド' }).click();
		assert.ok((await showsWithin(display, { round: 'Round 2' }, 1_500)) <= 1_000);

		await main.getByRole('button', { name: 'ストップ' }).click();
		const paused = await page.locator('[data-timer-dial="main"] [data-dial-text]').innerText();
		assert.ok((await showsWithin(display, { main: paused }, 1_500)) <= 1_000);

		// A limit of 20 s with the default advance notice of 30 s: the warning colours the window.
		await main.getByRole('button', { name: '設定' }).click();
		const dialog = page.getByRole('dialog', { name: '設定' });
		await dialog.getByRole('spinbutton', { name: '分' }).fill('0');
		await dialog.getByRole('spinbutton', { name: '秒' }).fill('20');
		await dialog.getByRole('button', { name: '確定' }).click();
		await dialog.waitFor({ state: 'detached' });
		assert.ok((await showsWithin(display, { main: '00:20', look: 'warning' }, 1_500)) <= 1_000);

		await main.getByRole('button', { name: 'リセット' }).click();
		await page.getByRole('dialog', { name: 'タイマーをリセットしますか？' }).getByRole('button', { name: 'リセット' }).click();
		assert.ok((await showsWithin(display, { round: 'Round 3', main: '00:20' }, 1_500)) <= 1_000);

		// The display holds no timer of its own: it never writes the record.
		const before = await page.evaluate(() => localStorage.getItem('quillet:timer-state'));
		await display.waitForTimeout(1_200);
		assert.equal(await page.evaluate(() => localStorage.getItem('quillet:timer-state')), before);

		assert.deepEqual(errors, []);
		await display.close();
		await page.close();
	});
});
