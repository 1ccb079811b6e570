// A page store that has filled up: a change it refuses is told to the user, nothing it held is
// lost, and the change is saved once there is room again.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { fillStore } from '../fill-store.js';
import { openPage, seedStorage, startSite } from './harness.js';

const FILLER = 'quillet-e2e-filler';
const TIMER_KEY = 'quillet:timer-state';

describe('a full page store', () => {
	/** @type {Awaited<ReturnType<typeof startSite>>} */
	let site;
	before(async () => {
		site = await startSite();
	});
	after(async () => {
		await site?.stop();
	});

	it('tells of a refused change, keeps what it held, and saves the change once there is room', async () => {
		const { page, errors } = await openPage(site.context);
		await page.setViewportSize({ width: 1280, height: 900 });
		await seedStorage(page, { 'quillet-onboarding-completed': '1', 'quillet:ruling-log': '[]' });
		await page.goto(`${site.origin}/app`, { waitUntil: 'networkidle' });
		const saved = () =>
			page.evaluate(
				(filler) => Object.fromEntries(Object.keys(localStorage).filter((key) => key !== filler).map((key) => [key, localStorage.getItem(key)])),
				FILLER
			);
		const before = await saved();

		await page.evaluate(`(${fillStore})(${JSON.stringify(FILLER)}, 'x')`);
		await page.getByRole('button', { name: 'スタート', exact: true }).click();
		const notice = page.locator('[data-unsaved-notice]');
		await notice.waitFor();
		assert.equal(await notice.getAttribute('role'), 'alert');
		assert.match(await notice.innerText(), /^変更を端末に保存できませんでした。/);
		assert.deepEqual(await saved(), before);

		// Room is made; the next change the store takes brings the refused one with it.
		await page.evaluate((key) => localStorage.removeItem(key), FILLER);
		await page.locator('[aria-label="テーマ切替"]').first().click();
		await notice.waitFor({ state: 'detached' });
		assert.equal(JSON.parse((await page.evaluate((key) => localStorage.getItem(key), TIMER_KEY)) ?? '{}').running, true);

		// Kept after a reload.
		await page.reload({ waitUntil: 'networkidle' });
		assert.equal(JSON.parse((await page.evaluate((key) => localStorage.getItem(key), TIMER_KEY)) ?? '{}').running, true);
		assert.deepEqual(
			errors.filter((line) => !line.includes('[storage] the store refused')),
			[]
		);
	});
});
