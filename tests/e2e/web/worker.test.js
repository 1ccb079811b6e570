// The web edition's timer worker in Chromium: registration by the app frame, a notification shown
// from the page's SHOW message, and the worker's click handling.
//
// Chromium offers a test no way to click a system notification. The click tests therefore take the
// real notification from registration.getNotifications() and dispatch a notificationclick event
// carrying it on the worker's global, so the built worker's own listener runs against the real
// window clients. Such an event is not trusted: it brings no user activation, so the page cannot
// be focused (the worker carries on without focus), and waitUntil() would throw, so the event's
// waitUntil is replaced by one that hands the work back to the test to await.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { openPage, seedStorage, startSite } from './harness.js';

const DONE = { 'quillet-onboarding-completed': '1' };

/** @type {Awaited<ReturnType<typeof startSite>>} */
let site;

/**
 * The message the page posts for one alert; each test shows its own alert id (tag), so that no
 * test meets a notification another one left.
 * @param {number} id
 */
const show = (id) => ({
	type: 'SHOW',
	alert: {
		id,
		title: 'Quillet',
		body: 'メインタイマー 終了しました',
		sound: true,
		icon: '/icons/icon-192.png',
		key: 'メインタイマー',
		kind: 'expire'
	}
});

/**
 * Opens a path of the site in a new page that has finished its first start.
 * @param {string} path
 */
async function visit(path) {
	const { page, errors } = await openPage(site.context);
	await seedStorage(page, DONE);
	await page.goto(site.origin + path, { waitUntil: 'networkidle' });
	return { page, errors };
}

/**
 * Waits until the worker controls the page (it claims open pages when it activates).
 * @param {import('playwright-core').Page} page
 */
const controlled = (page) => page.waitForFunction(() => navigator.serviceWorker.controller !== null);

/**
 * Waits until the registration shows a notification with `tag`, at most 5 s.
 * @param {import('playwright-core').Page} page
 * @param {string} tag
 */
function notificationShown(page, tag) {
	return page.evaluate(async (wanted) => {
		const registration = await navigator.serviceWorker.ready;
		for (let waited = 0; waited < 5000; waited += 50) {
			if ((await registration.getNotifications({ tag: wanted })).length > 0) return;
			await new Promise((resolve) => setTimeout(resolve, 50));
		}
		throw new Error(`no notification with tag ${wanted} after 5 s`);
	}, tag);
}

/**
 * The notifications the worker's registration shows, as plain data.
 * @param {import('playwright-core').Page} page
 */
function shownNotifications(page) {
	return page.evaluate(async () => {
		const registration = await navigator.serviceWorker.ready;
		return (await registration.getNotifications()).map((n) => ({
			title: n.title,
			body: n.body,
			tag: n.tag,
			icon: n.icon,
			badge: n.badge,
			silent: n.silent,
			requireInteraction: n.requireInteraction,
			// The DOM typings leave out `vibrate`, which Chromium reports.
			vibrate: [.../** @type {Notification & { vibrate: readonly number[] }} */ (n).vibrate],
			data: n.data
		}));
	});
}

/**
 * Dispatches a click on the shown notification with `tag` in the worker and waits for the
 * worker's handling of it to finish.
 * @param {string} tag
 */
function clickNotification(tag) {
	const [worker] = site.context.serviceWorkers();
	assert.ok(worker, 'no running worker');
	return worker.evaluate(async (wanted) => {
		const scope = /** @type {any} */ (globalThis);
		const [notification] = await scope.registration.getNotifications({ tag: wanted });
		if (!notification) throw new Error(`no notification with tag ${wanted}`);
		/** @type {Promise<unknown>[]} */
		const work = [];
		const event = new scope.NotificationEvent('notificationclick', { notification });
		Object.defineProperty(event, 'waitUntil', { value: (/** @type {Promise<unknown>} */ p) => work.push(p) });
		scope.dispatchEvent(event);
		await Promise.all(work);
		return work.length;
	}, tag);
}

before(async () => {
	site = await startSite();
	await site.context.grantPermissions(['notifications'], { origin: site.origin });
});

after(async () => {
	await site?.stop();
});

describe('timer worker', () => {
	it('is registered for the whole site by the app frame and controls the page', async () => {
		const { page, errors } = await visit('/app');
		const registration = await page.evaluate(async () => {
			const ready = await navigator.serviceWorker.ready;
			return { scope: ready.scope, script: ready.active?.scriptURL };
		});
		assert.deepEqual(registration, { scope: `${site.origin}/`, script: `${site.origin}/service-worker.js` });
		await controlled(page);
		assert.deepEqual(
			site.context.serviceWorkers().map((worker) => worker.url()),
			[`${site.origin}/service-worker.js`]
		);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('shows the alert of a SHOW message with the timer screen as its target, and ignores other messages', async () => {
		const { page, errors } = await visit('/app');
		await controlled(page);
		await page.evaluate((message) => {
			const active = navigator.serviceWorker.controller;
			active?.postMessage({ type: 'PING' });
			active?.postMessage({ ...message, alert: { ...message.alert, id: '1092' } });
			active?.postMessage(message);
		}, show(1002));
		await notificationShown(page, '1002');
		assert.deepEqual(await shownNotifications(page), [
			{
				title: 'Quillet',
				body: 'メインタイマー 終了しました',
				tag: '1002',
				icon: `${site.origin}/icons/icon-192.png`,
				badge: `${site.origin}/icons/icon-192.png`,
				silent: false,
				requireInteraction: true,
				vibrate: [200, 100, 200],
				data: { key: 'メインタイマー', kind: 'expire', url: '/app?page=timer' }
			}
		]);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('a click sends the app page showing another feature to the timer screen, and leaves other pages alone', async () => {
		const download = await visit('/download');
		const app = await visit('/app?page=settings');
		await controlled(app.page);
		assert.equal(await app.page.getByRole('heading', { level: 1 }).first().innerText(), '設定');
		await app.page.evaluate((message) => navigator.serviceWorker.controller?.postMessage(message), show(1012));
		await notificationShown(app.page, '1012');

		assert.equal(await clickNotification('1012'), 1);
		await app.page.waitForURL(`${site.origin}/app?page=timer`);
		await app.page.getByRole('heading', { level: 1, name: 'タイマー' }).waitFor();
		assert.equal(download.page.url(), `${site.origin}/download`);
		// The worker closes the clicked notification.
		assert.deepEqual((await shownNotifications(app.page)).filter((n) => n.tag === '1012'), []);
		assert.deepEqual([...download.errors, ...app.errors], []);
		await download.page.close();
		await app.page.close();
	});

	it('a click leaves an app page already on the timer screen as it is, without a reload', async () => {
		const { page, errors } = await visit('/app?page=timer');
		await controlled(page);
		await page.evaluate(() => Object.assign(window, { quilletTestMark: 'before the click' }));
		await page.evaluate((message) => navigator.serviceWorker.controller?.postMessage(message), show(1022));
		await notificationShown(page, '1022');

		assert.equal(await clickNotification('1022'), 1);
		assert.equal(page.url(), `${site.origin}/app?page=timer`);
		assert.equal(await page.evaluate(() => /** @type {any} */ (window).quilletTestMark), 'before the click');
		assert.deepEqual(errors, []);
		await page.close();
	});
});
