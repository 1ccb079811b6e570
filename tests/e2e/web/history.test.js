// The round history page in Chromium: a phone reaches it through the tab bar's overflow, and
// printing shows the day's report alone, without the frame or any button.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { openPage, seedStorage, startSite } from './harness.js';

const DONE = { 'quillet-onboarding-completed': '1' };
const T = Date.UTC(2026, 8, 6, 1, 0, 0);
const S = 1000;
const HISTORY = JSON.stringify({
	version: 1,
	rounds: [
		{
			token: T,
			round: 1,
			limitSeconds: 1500,
			events: [
				{ kind: 'start', at: T },
				{ kind: 'zero', at: T + 1500 * S },
				{ kind: 'stop', at: T + 1620 * S },
				{ kind: 'reset', at: T + 1700 * S }
			],
			tables: [{ table: '12', minutes: 2, endsAt: T + 1620 * S }]
		}
	]
});

/** @type {Awaited<ReturnType<typeof startSite>>} */
let site;

before(async () => {
	site = await startSite();
});

after(async () => {
	await site?.stop();
});

describe('the round history in a browser', () => {
	it('a phone opens it from the tab bar’s overflow menu', async () => {
		const { page, errors } = await openPage(site.context);
		await page.setViewportSize({ width: 390, height: 800 });
		await seedStorage(page, { ...DONE, 'quillet:round-history': HISTORY });
		await page.goto(`${site.origin}/app`, { waitUntil: 'networkidle' });
		await page.getByRole('button', { name: 'その他' }).click();
		await page.getByRole('menuitem', { name: 'ラウンド履歴' }).click();
		await page.locator('[data-history-round="1"]').waitFor();
		assert.equal(await page.getByRole('menu').count(), 0, 'the menu closes once a page is chosen');
		assert.equal(await page.getByRole('button', { name: 'その他' }).getAttribute('aria-expanded'), 'false');
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('printing shows the day’s report alone', async () => {
		const { page, errors } = await openPage(site.context);
		await page.setViewportSize({ width: 1280, height: 800 });
		await seedStorage(page, { ...DONE, 'quillet:round-history': HISTORY });
		await page.goto(`${site.origin}/app?page=round-history`, { waitUntil: 'networkidle' });
		await page.locator('[data-history-round="1"]').waitFor();
		const shown = () =>
			page.evaluate(() =>
				[...document.body.children]
					.filter((child) => child.tagName !== 'SCRIPT' && getComputedStyle(child).display !== 'none')
					.map((child) => (child.hasAttribute('data-print-report') ? 'report' : 'other'))
			);
		assert.ok((await shown()).includes('other'));
		assert.equal(await page.locator('[data-print-report] .print-report').evaluate((node) => getComputedStyle(node).display), 'none');

		await page.emulateMedia({ media: 'print' });
		assert.deepEqual(await shown(), ['report']);
		const report = page.locator('[data-print-report]');
		assert.match((await report.locator('h1').textContent()) ?? '', /^イベント記録 \d{4}-\d\d-\d\d$/);
		assert.equal(await report.locator('button').count(), 0);
		assert.match((await report.locator('tbody').first().textContent()) ?? '', /R1.*12 \(\+2分\)/);
		assert.deepEqual(errors, []);

		// Away from the history the report is gone, and another page prints as it is.
		await page.emulateMedia({ media: 'screen' });
		await page.getByRole('navigation').getByRole('button', { name: 'タイマー' }).first().click();
		await page.locator('[data-round-navigator]').waitFor();
		await page.emulateMedia({ media: 'print' });
		assert.equal(await page.locator('[data-print-report]').count(), 0);
		assert.ok((await shown()).includes('other'));
		await page.close();
	});
});
