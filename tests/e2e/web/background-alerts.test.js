// The round's alerts with the timer tab in the background of a user's Chromium: a seeded round,
// the tab hidden behind a new tab, every notification within 1 s of its instant and each once,
// with the service worker controlling the page and without one.
//
// The browser holds a hidden tab's chained timers to about one wake-up a minute once the tab has
// been hidden for five minutes; the test shortens that wait to 10 s, so that a round of a minute
// meets the strongest throttling. The ten-minute case is bench/web_alert_lateness.mjs.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { alertRound } from '../../../bench/alert_lateness/round_seed.mjs';
import { assertBuilt, BUILD_DIR, seedOnFirstLoad } from './harness.js';
import { PlainBrowser, blockServiceWorkers, hideBehindNewTab, recordNotifications } from './plain-browser.js';
import { startStaticServer } from './static-server.js';

const GRACE_S = 10;
/** From the tab hidden to the round's first alert: the throttling is in force by then. */
const FIRST_ALERT_AFTER_MS = (GRACE_S + 12) * 1000;
const LIMIT_MS = 1000;

/** @type {PlainBrowser} */
let browser;
/** @type {{ origin: string, close: () => Promise<void> }[]} */
const servers = [];

before(async () => {
	assertBuilt();
	browser = await PlainBrowser.launch({ args: [`--enable-features=IntensiveWakeUpThrottling:grace_period_seconds/${GRACE_S}`] });
});

after(async () => {
	await browser?.close();
	await Promise.all(servers.map((server) => server.close()));
});

/**
 * A timer tab on a site of its own (so each has its own worker, or none), the round seeded to
 * fall due after the tab is hidden, notifications allowed.
 * @param {{ worker: boolean, firstDue: number }} options
 */
async function timerTab({ worker, firstDue }) {
	const server = await startStaticServer(BUILD_DIR, { policy: { connect: [], frames: [] } });
	servers.push(server);
	await browser.grantNotifications(server.origin);
	const tab = await browser.newTab();
	const { record, alerts } = alertRound(firstDue, Date.now() + (worker ? 1 : 0));
	await tab.addInitScript(seedOnFirstLoad, {
		'quillet:timer-state': JSON.stringify(record),
		'quillet-onboarding-completed': '1'
	});
	await tab.addInitScript(recordNotifications);
	if (!worker) await tab.addInitScript(blockServiceWorkers);
	await tab.goto(`${server.origin}/app?page=timer`);
	if (worker) await tab.waitFor(() => navigator.serviceWorker.controller !== null);
	return { tab, alerts };
}

describe('alerts in a background tab', () => {
	it('each comes once and within 1 s of its instant, with and without the service worker', async () => {
		const firstDue = Date.now() + 15_000 + FIRST_ALERT_AFTER_MS;
		const tabs = [await timerTab({ worker: true, firstDue }), await timerTab({ worker: false, firstDue: firstDue + 500 })];
		const hiddenAt = Date.now();
		for (const { tab } of tabs) await hideBehindNewTab(browser, tab);
		assert.ok(firstDue - hiddenAt >= FIRST_ALERT_AFTER_MS, 'the tabs were hidden too late');

		const last = Math.max(...tabs.map(({ alerts }) => alerts[alerts.length - 1]?.at ?? 0));
		await new Promise((resolve) => setTimeout(resolve, last - Date.now() + 3000));

		for (const [index, { tab, alerts }] of tabs.entries()) {
			const name = index === 0 ? 'with the worker' : 'without a worker';
			assert.equal(await tab.evaluate(() => document.visibilityState), 'hidden', name);
			/** @type {{ t_ms: number, summary: string, body: string, via: string }[]} */
			const shown = await tab.evaluate(() => /** @type {any} */ (window).quilletShown);
			assert.deepEqual(
				shown.map((n) => n.body),
				alerts.map((a) => a.body),
				`${name}: every alert once, in order`
			);
			assert.deepEqual(new Set(shown.map((n) => n.via)), new Set([index === 0 ? 'registration' : 'page']), name);
			const late = shown.map((n, i) => ({ body: n.body, lateMs: n.t_ms - (alerts[i]?.at ?? NaN) }));
			assert.ok(
				late.every(({ lateMs }) => lateMs >= 0 && lateMs <= LIMIT_MS),
				`${name}: an alert came more than 1 s late: ${JSON.stringify(late)}`
			);
		}
	});
});
