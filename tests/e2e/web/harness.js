// Shared set-up of the web end-to-end tests: the built site on a local server and Debian's
// Chromium driven by playwright-core with a fresh profile.
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startStaticServer } from './static-server.js';

// QUILLET_WEB_BUILD points the tests at another build of the site.
export const BUILD_DIR = process.env.QUILLET_WEB_BUILD ?? fileURLToPath(new URL('../../../build/', import.meta.url));

export const CHROMIUM = '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
	'--headless',
	'--no-sandbox',
	'--disable-gpu',
	'--disable-background-networking',
	'--disable-component-update',
	'--no-first-run',
	'--disable-sync',
	'--disable-quic'
];

export function assertBuilt() {
	if (!existsSync(join(BUILD_DIR, 'index.html'))) {
		throw new Error(`no site in ${BUILD_DIR}: run "npm run build" first`);
	}
}

/**
 * Starts the server and the browser; `stop` ends both and removes the profile.
 * @param {{
 *   policy?: import('./static-server.js').PagePolicy,
 *   root?: string,
 *   serviceWorkers?: 'allow' | 'block',
 *   args?: string[]
 * }} [options] `policy`: serve pages under that policy; `root`: serve that folder instead of the
 *   build; `serviceWorkers: 'block'`: pages register no worker, so that routes set on a page see
 *   every request; `args`: Chromium switches besides the usual ones
 */
export async function startSite(options = {}) {
	const root = options.root ?? BUILD_DIR;
	if (!options.root) assertBuilt();
	const server = await startStaticServer(root, options);
	const profile = await mkdtemp(join(tmpdir(), 'quillet-web-e2e-'));
	let serving = true;
	const closeServer = async () => {
		if (!serving) return;
		serving = false;
		await server.close();
	};
	try {
		const context = await chromium.launchPersistentContext(profile, {
			executablePath: CHROMIUM,
			headless: true,
			args: [...CHROMIUM_ARGS, ...(options.args ?? [])],
			serviceWorkers: options.serviceWorkers ?? 'allow'
		});
		return {
			origin: server.origin,
			context,
			/** Takes the site off the network: every request to it fails from now on. */
			stopServing: closeServer,
			async stop() {
				await context.close();
				await closeServer();
				await rm(profile, { recursive: true, force: true });
			}
		};
	} catch (error) {
		await server.close();
		await rm(profile, { recursive: true, force: true });
		throw error;
	}
}

/**
 * Opens a new page that records console errors and uncaught page errors.
 * @param {import('playwright-core').BrowserContext} context
 */
export async function openPage(context) {
	const page = await context.newPage();
	/** @type {string[]} */
	const errors = [];
	page.on('console', (message) => {
		if (message.type() === 'error') errors.push(`console: ${message.text()}`);
	});
	page.on('pageerror', (error) => errors.push(`page: ${error.message}`));
	return { page, errors };
}

/**
 * Gives a new page the stored values of a first start: the page's store is emptied and filled
 * with `entries` once, before its first navigation; reloads of the same page keep what the page
 * stored itself.
 * @param {import('playwright-core').Page} page
 * @param {Record<string, string>} entries
 */
export async function seedStorage(page, entries = {}) {
	await page.addInitScript(seedOnFirstLoad, entries);
}

/**
 * Page script of `seedStorage`: on the tab's first load, the store holds `seed` and nothing else.
 * @param {Record<string, string>} seed
 */
export function seedOnFirstLoad(seed) {
	// Init scripts run in frames too; the seed is the app page's alone.
	if (window !== window.top) return;
	if (sessionStorage.getItem('quillet-e2e-seeded')) return;
	sessionStorage.setItem('quillet-e2e-seeded', '1');
	localStorage.clear();
	for (const [key, value] of Object.entries(seed)) localStorage.setItem(key, value);
}

/**
 * Makes a new page look like the desktop program to the UI: the bridge object is there, and
 * every native command it receives is recorded and refused.
 * @param {import('playwright-core').Page} page
 */
export async function actAsDesktopProgram(page) {
	await page.addInitScript(() => {
		/** @type {{ cmd: string, args: unknown }[]} */
		const calls = [];
		Object.defineProperty(window, '__QUILLET__', {
			value: Object.freeze({
				calls,
				invoke(/** @type {string} */ cmd, /** @type {unknown} */ args) {
					calls.push({ cmd, args });
					return Promise.reject(new Error(`${cmd} is not available in this test`));
				},
				Channel: class {
					toJSON() {
						return { __channel: 0 };
					}
				}
			})
		});
	});
}

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

/**
 * The serious and critical findings of axe-core on the page as it stands.
 * @param {import('playwright-core').Page} page
 */
export async function seriousFindings(page) {
	await page.addScriptTag({ path: AXE });
	/** @type {{ id: string, impact: string, nodes: string[] }[]} */
	const violations = await page.evaluate(async () => {
		// @ts-expect-error axe is the script just added
		const result = await window.axe.run(document, { resultTypes: ['violations'] });
		return result.violations.map((/** @type {any} */ violation) => ({
			id: violation.id,
			impact: violation.impact,
			nodes: violation.nodes.map((/** @type {any} */ node) => node.target.join(' ')).slice(0, 5)
		}));
	});
	return violations.filter((violation) => violation.impact === 'serious' || violation.impact === 'critical');
}

/**
 * Makes a new page's browser describe itself as another device.
 * @param {import('playwright-core').Page} page
 * @param {{ userAgent: string, maxTouchPoints: number }} device
 */
export async function actAsDevice(page, device) {
	await page.addInitScript(({ userAgent, maxTouchPoints }) => {
		Object.defineProperty(Navigator.prototype, 'userAgent', { get: () => userAgent, configurable: true });
		Object.defineProperty(Navigator.prototype, 'maxTouchPoints', { get: () => maxTouchPoints, configurable: true });
	}, device);
}
