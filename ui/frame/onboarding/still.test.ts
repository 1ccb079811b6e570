import { JSDOM } from 'jsdom';
import { describe, expect, it } from 'vitest';
import { prepareStorage, STORAGE_THROWS, type StoredForEarlyScript } from '$lib/testing/early-script-storage';
import { ONBOARDING_KEY } from './onboarding';
import { removeOnboardingStill, STILL_FONT_FAMILY, STILL_MARKER, withOnboardingStill } from './still';

// A page shaped like the built app page: the marker, then the UI's start script (left unrun here:
// the test's page cannot load modules).
const START = `<div><script type="text/x-start">{ import("./_app/env.js").then(({ env }) => { window.started = env; }); }</script></div>`;
const TEMPLATE = `<!doctype html><html><head></head><body>${STILL_MARKER}${START}</body></html>`;
const STILL = '<div id="onboarding-still" hidden><p>ようこそ！</p></div>';


function loadPage(stored: StoredForEarlyScript) {
	const dom = new JSDOM(withOnboardingStill(TEMPLATE, STILL), {
		url: 'https://quillet.test/app',
		runScripts: 'dangerously',
		pretendToBeVisual: true,
		beforeParse: (window) => prepareStorage(window, ONBOARDING_KEY, stored)
	});
	const window = dom.window as unknown as Window & { __quilletStillPainted: () => Promise<void> };
	return { dom, window, still: window.document.getElementById('onboarding-still') };
}

/** Whether the promise has settled within a few turns of the event loop (no frame painted yet). */
async function settlesAtOnce(promise: Promise<void>): Promise<boolean> {
	let settled = false;
	void promise.then(() => (settled = true));
	for (let turn = 0; turn < 3; turn++) await Promise.resolve();
	return settled;
}

describe('onboarding still', () => {
	it.each([
		{ case: 'a first start', stored: null, shown: true },
		{ case: 'a first start with an unknown stored value', stored: '0', shown: true },
		{ case: 'a finished onboarding', stored: '1', shown: false },
		{ case: 'a store that cannot be read (the onboarding never shows there)', stored: STORAGE_THROWS, shown: false }
	] as const)('on $case it is shown: $shown', async ({ stored, shown }) => {
		const { dom, window, still } = loadPage(stored);
		try {
			if (shown) expect(still?.hidden).toBe(false);
			else expect(still).toBeNull();
			// While the still shows, the page is set in a typeface that needs no font file.
			const { documentElement, body } = window.document;
			const fonts = [documentElement.style.fontFamily, body.style.fontFamily];
			expect(fonts).toEqual(shown ? [STILL_FONT_FAMILY, STILL_FONT_FAMILY] : ['', '']);
			// The UI starts at once unless the still is waiting for its paint.
			expect(await settlesAtOnce(window.__quilletStillPainted())).toBe(!shown);
			await window.__quilletStillPainted();
		} finally {
			dom.window.close();
		}
	});

	it('gives the page its own typeface back when the still is taken away', () => {
		const { dom, window, still } = loadPage(null);
		try {
			const { documentElement, body } = window.document;
			body.style.overflow = 'hidden'; // another style on the body, set by someone else, stays
			removeOnboardingStill(window.document);
			expect(still?.isConnected).toBe(false);
			expect([documentElement.style.fontFamily, body.style.fontFamily, body.style.overflow]).toEqual(['', '', 'hidden']);
		} finally {
			dom.window.close();
		}
	});

	it("makes the page's start wait for the still's paint", () => {
		const page = withOnboardingStill(TEMPLATE, STILL);
		const start = page.indexOf('<script type="text/x-start">');
		expect(page.slice(start)).toContain(
			'(window.__quilletStillPainted ? window.__quilletStillPainted() : Promise.resolve()).then(() => import("./_app/env.js")).then(({ env })'
		);
		expect(page.indexOf('id="onboarding-still"')).toBeLessThan(start);
	});

	it.each([
		{ case: 'no marker', page: TEMPLATE.replace(STILL_MARKER, ''), error: /no place/ },
		{ case: 'a start that no longer loads env.js', page: TEMPLATE.replace('_app/env.js', '_app/start.js'), error: /env\.js/ }
	])('fails the build on a page with $case', ({ page, error }) => {
		expect(() => withOnboardingStill(page, STILL)).toThrow(error);
	});
});
