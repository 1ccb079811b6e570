// The web edition without a network, and a new build reaching an open app: each test serves its
// own copy of the built site, so that it can take the site off the network or change its worker.
import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { BUILD_DIR, assertBuilt, openPage, seedStorage, startSite } from './harness.js';

const DONE = { 'quillet-onboarding-completed': '1' };

/** @type {(() => Promise<void>)[]} */
const cleanups = [];

after(async () => {
	for (const cleanup of cleanups.reverse()) await cleanup();
});

/** Serves a fresh copy of the build; returns the site and the copy's folder. */
async function siteFromCopy() {
	assertBuilt();
	const root = await mkdtemp(join(tmpdir(), 'quillet-web-copy-'));
	await cp(BUILD_DIR, root, { recursive: true });
	const site = await startSite({ root });
	cleanups.push(async () => {
		await site.stop();
		await rm(root, { recursive: true, force: true });
	});
	return { site, root };
}

/**
 * Opens the app and waits until the worker controls it, which it does only once the build's
 * files are all in its cache.
 * @param {Awaited<ReturnType<typeof startSite>>} site
 */
async function openControlledApp(site) {
	const { page, errors } = await openPage(site.context);
	await page.setViewportSize({ width: 1280, height: 900 });
	await seedStorage(page, DONE);
	await page.goto(`${site.origin}/app`, { waitUntil: 'networkidle' });
	// Filling the cache takes a while on a busy machine.
	await page.waitForFunction(() => navigator.serviceWorker.controller !== null, undefined, { timeout: 90_000 });
	return { page, errors };
}

/** @param {import('playwright-core').Page} page */
const cacheNames = (page) => page.evaluate(() => caches.keys());

/** @param {string} root */
async function buildVersion(root) {
	return JSON.parse(await readFile(join(root, '_app/version.json'), 'utf8')).version;
}

describe('offline', () => {
	it('after one visit the app opens without the network, and a round counts down', async () => {
		const { site, root } = await siteFromCopy();
		const { page } = await openControlledApp(site);
		assert.deepEqual(await cacheNames(page), [`quillet-offline-${await buildVersion(root)}`]);

		await site.stopServing();
		// The release manifest passes the worker by: it reaches the network or nothing.
		const failed = await page.evaluate(() => fetch('/downloads/latest.json').then(() => false, () => true));
		assert.equal(failed, true, 'the site is still reachable');

		await page.reload({ waitUntil: 'load' });
		const main = page.locator('main');
		await main.getByRole('heading', { level: 1, name: 'タイマー' }).waitFor();
		await main.getByRole('button', { name: 'スタート' }).click();
		const dial = page.locator('[data-timer-dial="main"] [data-dial-text]');
		await page.waitForFunction(() => document.querySelector('[data-timer-dial="main"] [data-dial-text]')?.textContent === '24:59');
		await page.waitForFunction(() => document.querySelector('[data-timer-dial="main"] [data-dial-text]')?.textContent === '24:58');
		assert.equal(await dial.innerText(), '24:58');

		// The other features load their parts from the cache too.
		for (const [name, heading] of [
			['休憩管理', '休憩管理'],
			['卓付きログ', '卓付きログ'],
			['裁定記録', '入力記録']
		]) {
			await page.getByRole('navigation').getByRole('button', { name }).first().click();
			await main.getByRole('heading', { level: 1, name: heading }).waitFor();
		}

		// A page opened afresh without the network: its own copy, or the entry page for the rest.
		await page.goto(`${site.origin}/app?page=match-log`, { waitUntil: 'load' });
		await main.getByRole('heading', { level: 1, name: '卓付きログ' }).waitFor();
		await page.goto(`${site.origin}/download`, { waitUntil: 'load' });
		await page.getByRole('heading', { level: 1, name: 'アプリをダウンロード' }).waitFor();
		await page.goto(`${site.origin}/`, { waitUntil: 'load' });
		await page.getByRole('heading', { level: 1, name: 'クイレット' }).waitFor();
		await page.close();
	});
});

describe('a new build', () => {
	it('waits while the app runs, offers the reload, and replaces the old cache once reloaded', async () => {
		const { site, root } = await siteFromCopy();
		const { page, errors } = await openControlledApp(site);
		const oldVersion = await buildVersion(root);
		const oldWorker = await page.evaluate(() => navigator.serviceWorker.controller?.scriptURL);

		// The next build: the same files under a new version.
		const newVersion = `${oldVersion}9`;
		const worker = join(root, 'service-worker.js');
		await writeFile(worker, (await readFile(worker, 'utf8')).replaceAll(oldVersion, newVersion));
		await writeFile(join(root, '_app/version.json'), JSON.stringify({ version: newVersion }));

		await page.evaluate(async () => (await navigator.serviceWorker.getRegistration())?.update());
		const banner = page.locator('[data-worker-update]');
		await banner.waitFor({ timeout: 90_000 });
		assert.equal((await banner.innerText()).replace(/\s+/g, ' ').trim(), '新しいバージョンがあります — 再読み込み');
		// Until the reload the old worker and its cache serve the page.
		assert.deepEqual(await cacheNames(page), [`quillet-offline-${oldVersion}`, `quillet-offline-${newVersion}`]);
		assert.equal(await page.evaluate(() => navigator.serviceWorker.controller?.scriptURL), oldWorker);

		await Promise.all([page.waitForEvent('load'), banner.getByRole('button', { name: '再読み込み' }).click()]);
		await page.locator('main').getByRole('heading', { level: 1, name: 'タイマー' }).waitFor();
		assert.deepEqual(await cacheNames(page), [`quillet-offline-${newVersion}`]);
		assert.equal(await page.evaluate(() => navigator.serviceWorker.controller?.scriptURL), oldWorker);
		assert.equal(
			await page.evaluate(async () => (await navigator.serviceWorker.getRegistration())?.waiting ?? null),
			null
		);
		assert.equal(await banner.count(), 0);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('a first visit is not offered a reload', async () => {
		const { site } = await siteFromCopy();
		const { page, errors } = await openControlledApp(site);
		await page.waitForTimeout(500);
		assert.equal(await page.locator('[data-worker-update]').count(), 0);
		assert.deepEqual(errors, []);
		await page.close();
	});
});
