// Debian's Chromium as a user runs it, driven over its DevTools pipe with nothing of a test
// framework in between. playwright-core keeps every page it drives visible and unthrottled (it
// emulates focus, which the browser counts as a capture of the tab, and it turns background
// throttling off); a tab left behind another one here is hidden and throttled as in a user's
// browser.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { CHROMIUM, CHROMIUM_ARGS } from './harness.js';

/** @typedef {{ method: string, params: any, sessionId?: string }} CdpEvent */

export class PlainBrowser {
	/** @type {import('node:child_process').ChildProcess} */
	#child;
	/** @type {import('node:stream').Writable} */
	#input;
	#nextId = 0;
	/** @type {Map<number, { resolve: (value: any) => void, reject: (error: Error) => void }>} */
	#calls = new Map();
	/** @type {Set<(event: CdpEvent) => void>} */
	#listeners = new Set();
	/** The profile folder, removed by `close`. */
	profile;
	/** The browser's process id. */
	pid;

	/**
	 * @param {import('node:child_process').ChildProcess} child
	 * @param {string} profile
	 */
	constructor(child, profile) {
		this.#child = child;
		this.profile = profile;
		this.pid = child.pid;
		const [, , , input, output] = /** @type {any[]} */ (child.stdio);
		this.#input = input;
		let buffered = '';
		output.setEncoding('utf8');
		output.on('data', (/** @type {string} */ chunk) => {
			buffered += chunk;
			let end;
			while ((end = buffered.indexOf('\0')) >= 0) {
				this.#receive(JSON.parse(buffered.slice(0, end)));
				buffered = buffered.slice(end + 1);
			}
		});
		child.on('exit', () => {
			for (const { reject } of this.#calls.values()) reject(new Error('the browser has exited'));
			this.#calls.clear();
		});
	}

	/**
	 * Starts Chromium with a fresh profile; `args` are switches besides the usual ones.
	 * @param {{ args?: string[] }} [options]
	 */
	static async launch(options = {}) {
		const profile = await mkdtemp(join(tmpdir(), 'quillet-web-plain-'));
		const child = spawn(
			CHROMIUM,
			[...CHROMIUM_ARGS, '--remote-debugging-pipe', `--user-data-dir=${profile}`, ...(options.args ?? []), 'about:blank'],
			{ stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] }
		);
		const browser = new PlainBrowser(child, profile);
		await browser.send('Browser.getVersion');
		return browser;
	}

	/** @param {any} message */
	#receive(message) {
		if (typeof message.id === 'number') {
			const call = this.#calls.get(message.id);
			this.#calls.delete(message.id);
			if (message.error) call?.reject(new Error(`${message.error.message} (${message.error.code})`));
			else call?.resolve(message.result);
			return;
		}
		for (const listener of this.#listeners) listener(message);
	}

	/**
	 * One DevTools command, to the browser or, with `sessionId`, to an attached tab.
	 * @param {string} method
	 * @param {object} [params]
	 * @param {string} [sessionId]
	 * @returns {Promise<any>}
	 */
	send(method, params = {}, sessionId) {
		const id = ++this.#nextId;
		return new Promise((resolve, reject) => {
			this.#calls.set(id, { resolve, reject });
			this.#input.write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0');
		});
	}

	/**
	 * Waits for the first event that `matches`, at most `timeoutMs`.
	 * @param {(event: CdpEvent) => boolean} matches
	 * @param {number} [timeoutMs]
	 * @returns {Promise<CdpEvent>}
	 */
	waitForEvent(matches, timeoutMs = 30_000) {
		return new Promise((resolve, reject) => {
			const timer = setTimeout(() => {
				this.#listeners.delete(listener);
				reject(new Error(`no matching DevTools event within ${timeoutMs} ms`));
			}, timeoutMs);
			/** @param {CdpEvent} event */
			const listener = (event) => {
				if (!matches(event)) return;
				clearTimeout(timer);
				this.#listeners.delete(listener);
				resolve(event);
			};
			this.#listeners.add(listener);
		});
	}

	/** Opens a new tab on about:blank in the browser's window and attaches to it. */
	async newTab() {
		const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
		const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
		const tab = new PlainTab(this, targetId, sessionId);
		await tab.send('Page.enable');
		return tab;
	}

	/**
	 * Lets `origin` show notifications, as a user's "Allow" does.
	 * @param {string} origin
	 */
	grantNotifications(origin) {
		return this.send('Browser.grantPermissions', { origin, permissions: ['notifications'] });
	}

	async close() {
		if (this.#child.exitCode === null && this.#child.signalCode === null) {
			const exited = new Promise((resolve) => this.#child.once('exit', resolve));
			this.send('Browser.close').catch(() => {});
			const timer = setTimeout(() => this.#child.kill('SIGKILL'), 5000);
			await exited;
			clearTimeout(timer);
		}
		await rm(this.profile, { recursive: true, force: true });
	}
}

export class PlainTab {
	#browser;
	targetId;
	sessionId;

	/**
	 * @param {PlainBrowser} browser
	 * @param {string} targetId
	 * @param {string} sessionId
	 */
	constructor(browser, targetId, sessionId) {
		this.#browser = browser;
		this.targetId = targetId;
		this.sessionId = sessionId;
	}

	/**
	 * @param {string} method
	 * @param {object} [params]
	 */
	send(method, params = {}) {
		return this.#browser.send(method, params, this.sessionId);
	}

	/**
	 * Runs `fn(arg)` in every new document of the tab before its own scripts.
	 * @template T
	 * @param {(arg: T) => void} fn
	 * @param {T} [arg]
	 */
	addInitScript(fn, arg) {
		return this.send('Page.addScriptToEvaluateOnNewDocument', { source: `(${fn})(${JSON.stringify(arg)});` });
	}

	/**
	 * Loads `url` and waits for its load event.
	 * @param {string} url
	 */
	async goto(url) {
		const loaded = this.#browser.waitForEvent((e) => e.sessionId === this.sessionId && e.method === 'Page.loadEventFired');
		await this.send('Page.navigate', { url });
		await loaded;
	}

	/**
	 * The value of `fn(arg)` in the page, awaited, as JSON data.
	 * @template T, R
	 * @param {(arg: T) => R | Promise<R>} fn
	 * @param {T} [arg]
	 * @returns {Promise<Awaited<R>>}
	 */
	async evaluate(fn, arg) {
		const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
			expression: `(${fn})(${JSON.stringify(arg)})`,
			awaitPromise: true,
			returnByValue: true
		});
		if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
		return result.value;
	}

	/**
	 * Polls `fn(arg)` every 100 ms until it is truthy, at most `timeoutMs`.
	 * @template T
	 * @param {(arg: T) => unknown} fn
	 * @param {T} [arg]
	 * @param {number} [timeoutMs]
	 */
	async waitFor(fn, arg, timeoutMs = 15_000) {
		const until = Date.now() + timeoutMs;
		for (;;) {
			if (await this.evaluate(fn, arg)) return;
			if (Date.now() > until) throw new Error(`not true within ${timeoutMs} ms: ${fn}`);
			await new Promise((resolve) => setTimeout(resolve, 100));
		}
	}

	/** Makes this the tab in front, which hides the tab that was. */
	bringToFront() {
		return this.send('Page.bringToFront');
	}
}

/**
 * Puts `tab` in the background the way a user does: another tab opens in front of it.
 * Resolves with the tab in front once `tab` reports itself hidden.
 * @param {PlainBrowser} browser
 * @param {PlainTab} tab
 */
export async function hideBehindNewTab(browser, tab) {
	const front = await browser.newTab();
	await front.bringToFront();
	await tab.waitFor(() => document.visibilityState === 'hidden', undefined, 5000);
	return front;
}

/**
 * Page script: records every notification the page asks for, through its worker's registration
 * or as a page notification, with the wall-clock instant of the call, in `window.quilletShown`.
 */
export function recordNotifications() {
	/** @type {{ t_ms: number, summary: string, body: string | undefined, via: string }[]} */
	const shown = [];
	Object.defineProperty(window, 'quilletShown', { value: shown });
	const showNotification = ServiceWorkerRegistration.prototype.showNotification;
	/** @param {string} title @param {NotificationOptions} [options] */
	ServiceWorkerRegistration.prototype.showNotification = function (title, options) {
		shown.push({ t_ms: Date.now(), summary: title, body: options?.body, via: 'registration' });
		return showNotification.call(this, title, options);
	};
	const PageNotification = window.Notification;
	window.Notification = class extends PageNotification {
		/**
		 * @param {string} title
		 * @param {NotificationOptions} [options]
		 */
		constructor(title, options) {
			shown.push({ t_ms: Date.now(), summary: title, body: options?.body, via: 'page' });
			super(title, options);
		}
	};
}

/** Page script: the page can register no service worker, as where a browser has them off. */
export function blockServiceWorkers() {
	ServiceWorkerContainer.prototype.register = () => Promise.reject(new DOMException('service workers are off', 'SecurityError'));
}
