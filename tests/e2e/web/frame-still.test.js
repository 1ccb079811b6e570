// The app page's frame still, through the built page in JSDOM: what its early script shows for each
// kind of stored round, and that the page is marked usable only once those figures are on it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import { JSDOM } from 'jsdom';
import { assertBuilt, BUILD_DIR } from './harness.js';

const TIMER_KEY = 'quillet:timer-state';
const CALLED_KEY = 'quillet:called-rounds';
const RULING_LOG_KEY = 'quillet:ruling-log';
const PREFS_KEY = 'quillet:notification-prefs';
const ONBOARDING_KEY = 'quillet-onboarding-completed';
const TIMER_NAMES = ['メインタイマー', '残り10分まで', '残り5分まで', '残り3分まで'];
const SUB_LABELS = ['残り10分', '残り5分', '残り3分'];
const THROWS = Symbol('the store throws');
/** The instant the early script reads as now: half a second into a second, as a clock may. */
const NOW = Date.UTC(2026, 11, 18, 9, 30, 0, 500);

/** The built app page without the UI's start, which loads modules a test page cannot. */
const appPage = () =>
	readFileSync(join(BUILD_DIR, 'app.html'), 'utf8').replace(/<script>(?:(?!<\/script>)[\s\S])*\.start\([\s\S]*?<\/script>/, '');

/**
 * A round of `base` seconds in the shape the timer saves, every timer given `timer`.
 * @param {{ running: boolean, base: number, round: number, startedAt: number | null, timers: { startedAt: number | null, pausedRemaining: number | null }[] }} round
 */
function timerRecord({ running, base, round, startedAt, timers }) {
	return JSON.stringify({
		running,
		baseSeconds: base,
		round,
		timers: Object.fromEntries(TIMER_NAMES.map((name, at) => [name, timers[at]])),
		notified: {},
		roundStartedAt: startedAt
	});
}

/** @param {number} startedAt */
const runningSince = (startedAt) => TIMER_NAMES.map(() => ({ startedAt, pausedRemaining: null }));

/**
 * @typedef {object} Shown
 * @property {string} round the round label
 * @property {string[]} dials the main dial's text, then the sub-timers'
 * @property {string[]} looks each dial's look, in the same order
 * @property {string | null} badge the navigation's timer badge, if shown
 * @property {boolean} share whether the round's start can be shared
 * @property {boolean} previous whether the previous-round button can be seen
 * @property {BoardLine[]} board the extension board's lines
 */

/**
 * @typedef {object} BoardLine
 * @property {string | null} earlier the mark of a table extended in an earlier round
 * @property {string} table
 * @property {string} minutes
 * @property {string | null} ends when the table ends (the time element's instant)
 * @property {string | null} clock the end as the line shows it
 */

/**
 * The figures a still shows, as a user sees them.
 * @param {Element} still
 * @returns {Shown}
 */
function shownFigures(still) {
	const dials = ['main', ...SUB_LABELS].map((dial) => still.querySelector(`[data-timer-dial="${dial}"]`));
	const previous = still.querySelector('[data-round-navigator]')?.firstElementChild;
	return {
		round: still.querySelector('[data-round-label]')?.textContent ?? '',
		dials: dials.map((dial) => dial?.querySelector('[data-dial-text]')?.textContent ?? ''),
		looks: dials.map((dial) => dial?.getAttribute('data-look') ?? ''),
		badge: still.querySelector('[data-timer-indicator]')?.textContent ?? null,
		share: still.querySelector('[data-round-share]') !== null,
		previous: previous?.tagName === 'BUTTON' && /** @type {HTMLElement} */ (previous).style.visibility !== 'hidden',
		board: [...still.querySelectorAll('[data-extension-board] [data-extension-table]')].map((line) => ({
			earlier: line.querySelector('[data-extension-earlier]')?.textContent ?? null,
			table: line.children[0]?.lastElementChild?.textContent ?? '',
			minutes: line.children[1]?.textContent ?? '',
			ends: line.querySelector('time')?.getAttribute('datetime') ?? null,
			clock: line.querySelector('time')?.textContent ?? null
		}))
	};
}

/**
 * The ruling log's records that extend `table` in round `round` by `minutes`.
 * @param {[table: string, round: number, minutes: number][]} extensions
 */
const rulingLog = (extensions) =>
	JSON.stringify(
		extensions.map(([table, round, minutes]) => ({
			type: 'ruling',
			tableNumber: table,
			draft: { roundType: 'round', round, hasExtension: true, extension: minutes }
		}))
	);

/**
 * A board line the page shows for a table ending at `ends` (no end: null).
 * @param {string | null} earlier
 * @param {string} table
 * @param {number} minutes
 * @param {number | null} ends
 * @returns {BoardLine}
 */
const boardLine = (earlier, table, minutes, ends) => ({
	earlier,
	table: `卓${table}`,
	minutes: `+${minutes}分`,
	ends: ends === null ? null : new Date(ends).toISOString(),
	// The page's local time of day, as the board shows it.
	clock: ends === null ? null : new Date(ends).toTimeString().slice(0, 8)
});

/**
 * The name of a drawn icon, as its class carries it ("volume-2" for lucide-volume-2).
 * @param {Element | null} icon
 */
const iconName = (icon) => [...(icon?.classList ?? [])].find((name) => name.startsWith('lucide-') && name !== 'lucide-icon')?.slice('lucide-'.length) ?? null;

/**
 * Loads the built app page with `stored` in its store, at `width`, in a plain browser or in the
 * desktop program (its bridge object there before the page's scripts run, as the program injects
 * it), with a performance timeline that notes what the still showed when the usable mark was placed.
 * @param {Record<string, string> | typeof THROWS} stored
 * @param {number} width
 * @param {{ desktop?: boolean, fonts?: object }} host `fonts` stands for the page's font set
 */
function loadApp(stored, width = 1280, { desktop = false, fonts } = {}) {
	/** @type {Shown[]} */
	const atMark = [];
	/** @type {string[]} */
	const marks = [];
	const dom = new JSDOM(appPage(), {
		url: 'https://quillet.test/app',
		runScripts: 'dangerously',
		pretendToBeVisual: true,
		beforeParse(window) {
			Object.defineProperty(window, 'innerWidth', { value: width });
			window.Date.now = () => NOW;
			if (desktop) Object.assign(window, { __QUILLET__: { invoke: () => Promise.resolve(null) } });
			if (fonts) Object.defineProperty(window.document, 'fonts', { value: fonts });
			if (stored === THROWS) {
				Object.defineProperty(window, 'localStorage', {
					get() {
						throw new window.DOMException('storage is disabled', 'SecurityError');
					}
				});
			} else {
				for (const [key, value] of Object.entries(stored)) window.localStorage.setItem(key, value);
			}
			Object.assign(window.performance, {
				/** @param {string} name */
				mark(name) {
					const still = window.document.getElementById('frame-still');
					if (still) atMark.push(shownFigures(still));
					marks.push(name);
				},
				/** @param {string} name */
				getEntriesByName: (name) => marks.filter((mark) => mark === name)
			});
		}
	});
	const window = /** @type {Window & typeof globalThis & { __quilletStillPainted?: () => Promise<unknown> }} */ (
		/** @type {unknown} */ (dom.window)
	);
	return { dom, window, atMark, marks };
}

const DEFAULT_ROUND = {
	round: 'Round 1',
	dials: ['25:00', '15:00', '20:00', '22:00'],
	looks: ['normal', 'normal', 'normal', 'normal'],
	badge: null,
	share: false,
	previous: false,
	board: []
};

describe('the frame still of the built app page', () => {
	before(assertBuilt);
	const now = NOW;
	const done = { [ONBOARDING_KEY]: '1' };
	const running = { ...done, [TIMER_KEY]: timerRecord({ running: true, base: 1500, round: 3, startedAt: now - 61_000, timers: runningSince(now - 61_000) }) };
	/** @type {Shown} */
	const runningShown = {
		round: 'Round 3',
		dials: ['23:59', '13:59', '18:59', '20:59'],
		looks: ['normal', 'normal', 'normal', 'normal'],
		badge: 'R3 23:59',
		share: true,
		previous: true,
		board: []
	};

	/** @type {{ case: string, stored: Record<string, string> | typeof THROWS, shown: Shown }[]} */
	const cases = [
		{ case: 'no stored round', stored: done, shown: DEFAULT_ROUND },
		{ case: 'a running round', stored: running, shown: runningShown },
		{
			case: 'a round stopped inside its warning, its sub-timers ended',
			stored: {
				...done,
				[TIMER_KEY]: timerRecord({
					running: false,
					base: 1500,
					round: 2,
					startedAt: now - 3_600_000,
					timers: [20, 0, 0, 0].map((left) => ({ startedAt: null, pausedRemaining: left }))
				})
			},
			shown: {
				round: 'Round 2',
				dials: ['00:20', '00:00', '00:00', '00:00'],
				looks: ['warning', 'finished', 'finished', 'finished'],
				badge: 'R2 00:20',
				share: true,
				previous: true,
				board: []
			}
		},
		{
			case: 'a round running past its end',
			stored: { ...done, [TIMER_KEY]: timerRecord({ running: true, base: 1500, round: 1, startedAt: now - 1_600_000, timers: runningSince(now - 1_600_000) }) },
			shown: {
				round: 'Round 1',
				dials: ['-01:40', '00:00', '00:00', '00:00'],
				looks: ['finished', 'finished', 'finished', 'finished'],
				badge: 'R1 00:00',
				share: true,
				previous: false,
				board: []
			}
		},
		{
			case: 'a damaged record (a limit below every sub-timer, a fractional round)',
			stored: { ...done, [TIMER_KEY]: '{"running":"yes","baseSeconds":-5,"round":4.7,"timers":7}' },
			shown: {
				round: 'Round 4',
				dials: ['00:00', '--:--', '--:--', '--:--'],
				looks: ['normal', 'disabled', 'disabled', 'disabled'],
				badge: null,
				share: false,
				previous: true,
				board: []
			}
		},
		{
			case: 'a running round with extended tables: its own, and those of the round called before it, one still playing on, one ended',
			stored: {
				...running,
				[CALLED_KEY]: JSON.stringify({ rounds: [{ round: 2, token: now - 3_000_000, endedAt: now - 120_000, alerted: {} }] }),
				[RULING_LOG_KEY]: rulingLog([['7', 3, 5], ['12', 2, 10], ['3', 2, 1]])
			},
			shown: {
				...runningShown,
				board: [boardLine('R2', '12', 10, now - 120_000 + 600_000), boardLine(null, '7', 5, now - 61_000 + 1_500_000 + 300_000)]
			}
		},
		{
			case: 'a round not yet started with a table extended, which has no end yet',
			stored: { ...done, [RULING_LOG_KEY]: rulingLog([['A-3', 1, 2.5]]) },
			shown: { ...DEFAULT_ROUND, board: [boardLine(null, 'A-3', 2.5, null)] }
		},
		{ case: 'a record that is not JSON', stored: { ...done, [TIMER_KEY]: '{"running":tr' }, shown: DEFAULT_ROUND },
		{ case: 'a store that cannot be read (no onboarding there)', stored: THROWS, shown: DEFAULT_ROUND }
	];

	for (const { case: name, stored, shown } of cases) {
		it(`shows ${name} with the stored figures, and marks the page usable once they are on it`, async () => {
			const { dom, window, atMark, marks } = loadApp(stored);
			try {
				const still = window.document.getElementById('frame-still');
				assert.ok(still && !still.hidden, 'the still is not shown');
				assert.deepEqual(shownFigures(still), shown);
				// The UI's start waits for the still's frame, in which the page is marked usable.
				await window.__quilletStillPainted?.();
				assert.deepEqual(marks, ['quillet:usable']);
				assert.deepEqual(atMark, [shown]);
			} finally {
				dom.window.close();
			}
		});
	}

	it('puts the still together once the faces the page asked for are in, or have failed', async () => {
		for (const outcome of ['loaded', 'failed']) {
			/** @type {(face?: unknown) => void} */
			let settle = () => {};
			const loaded = new Promise((resolve, reject) => {
				settle = outcome === 'loaded' ? resolve : () => reject(new Error('the face did not load'));
			});
			loaded.catch(() => {});
			// The digits' face, asked for by the page's head and still on its way.
			const face = { family: 'Geist Mono', status: 'loading', loaded };
			const fonts = { load: () => Promise.resolve([]), [Symbol.iterator]: () => [face][Symbol.iterator]() };
			const { dom, window, atMark, marks } = loadApp(running, 1280, { fonts });
			try {
				const still = window.document.getElementById('frame-still');
				assert.ok(still?.hidden, `${outcome}: the still is shown before the face is in`);
				await new Promise((resolve) => setTimeout(resolve, 50));
				assert.ok(still?.hidden, `${outcome}: the still is shown while the face loads`);
				assert.deepEqual(marks, [], outcome);
				settle(face);
				// The UI's start may already have gone ahead (a page that paints nothing starts it
				// after a quarter second): the mark comes with the still's first frame all the same.
				for (let waited = 0; marks.length === 0 && waited < 2000; waited += 10) {
					await new Promise((resolve) => setTimeout(resolve, 10));
				}
				assert.deepEqual(shownFigures(/** @type {Element} */ (still)), runningShown, outcome);
				assert.deepEqual(marks, ['quillet:usable'], outcome);
				assert.deepEqual(atMark, [runningShown], outcome);
			} finally {
				dom.window.close();
			}
		}
	});

	it('draws the ring of a running main timer and no ring once its time is up', () => {
		const ring = (/** @type {number} */ ago) => {
			const { dom, window } = loadApp({ ...done, [TIMER_KEY]: timerRecord({ running: true, base: 1000, round: 1, startedAt: now - ago, timers: runningSince(now - ago) }) });
			try {
				const main = window.document.querySelector('#frame-still [data-timer-dial="main"]');
				const circle = main?.querySelector('circle[stroke-dasharray]');
				return {
					offset: circle ? Number(circle.getAttribute('stroke-dashoffset')) / Number(circle.getAttribute('stroke-dasharray')) : null,
					alarm: main?.querySelector('.alarm-ring') !== null
				};
			} finally {
				dom.window.close();
			}
		};
		// A quarter of the round gone: three quarters of the ring left.
		assert.deepEqual(ring(250_000), { offset: 0.25, alarm: false });
		assert.deepEqual(ring(1_200_000), { offset: null, alarm: true });
	});

	it("draws the timer page's icon row as the live page has it in each host: the floor share only in the desktop program", () => {
		const prefs = (/** @type {{ enabled: boolean, muted: boolean }} */ chosen) =>
			JSON.stringify({ version: 2, secondsBefore: 30, haptics: false, ...chosen });
		for (const { host, stored, desktop, icons } of [
			{ host: 'a browser', stored: done, desktop: false, icons: ['volume-x', 'bell', 'settings', 'presentation'] },
			{ host: 'the desktop program', stored: done, desktop: true, icons: ['volume-x', 'bell', 'settings', 'presentation', 'radio-tower'] },
			{
				host: 'the desktop program, the sound on and notifications off (both unlike the first start)',
				stored: { ...done, [PREFS_KEY]: prefs({ enabled: false, muted: false }) },
				desktop: true,
				icons: ['volume-2', 'bell-off', 'settings', 'presentation', 'radio-tower']
			}
		]) {
			const { dom, window } = loadApp(stored, 1280, { desktop });
			try {
				const row = window.document.querySelector('#frame-still [aria-label="会場表示"]')?.parentElement;
				assert.deepEqual(
					[...(row?.children ?? [])].map((button) => iconName(button.querySelector('svg'))),
					icons,
					host
				);
			} finally {
				dom.window.close();
			}
		}
	});

	it('lays the frame out for the window: header and tab bar when narrow, a rail, or the docked sidebar', () => {
		for (const [width, want] of /** @type {const} */ ([
			[400, { header: true, sidebar: null }],
			[900, { header: false, sidebar: 'overlay' }],
			[1280, { header: false, sidebar: 'docked' }]
		])) {
			const { dom, window } = loadApp(done, width);
			try {
				const still = /** @type {Element} */ (window.document.getElementById('frame-still'));
				const layout = { header: still.querySelector('header') !== null, sidebar: still.querySelector('aside')?.getAttribute('data-mode') ?? null };
				assert.deepEqual(layout, want, `at ${width} px`);
				assert.equal(still.querySelectorAll('[data-timer-dial]').length, 4, `at ${width} px`);
			} finally {
				dom.window.close();
			}
		}
	});

	it('is taken away on a first start, where the onboarding shows, and on a start at another page', async () => {
		for (const [stored, url] of /** @type {const} */ ([
			[{}, 'https://quillet.test/app'],
			[done, 'https://quillet.test/app?page=match-log']
		])) {
			const dom = new JSDOM(appPage(), {
				url,
				runScripts: 'dangerously',
				pretendToBeVisual: true,
				beforeParse(window) {
					for (const [key, value] of Object.entries(stored)) window.localStorage.setItem(key, value);
				}
			});
			try {
				assert.equal(dom.window.document.getElementById('frame-still'), null, url);
			} finally {
				dom.window.close();
			}
		}
	});
});
