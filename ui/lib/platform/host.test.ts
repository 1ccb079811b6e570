import { afterEach, describe, expect, it, vi } from 'vitest';
import { JSDOM } from 'jsdom';
import { TEXT_FACES_URL, textFacesLinkScript } from '$lib/fonts';
import { deviceKind, isDesktopShell, isMobileShell, isNativeApp, nativeHostRedirectScript, platformWord } from './host';

vi.mock('$lib/settings', () => ({ settings: { desktopPlatformWord: 'desktop-word' } }));

afterEach(() => {
	vi.unstubAllGlobals();
});

const bridge = { invoke: () => Promise.resolve(null), Channel: class {} };

function mobile(native: unknown, system: unknown = 'ios'): object {
	return {
		isNativeApp: () => native,
		getPlatform: () => system
	};
}

const throwing = () => {
	throw new Error('not ready');
};

/** Runs the early redirect script against a stand-in page; what it did to the document and the address. */
function runRedirectScript(page: object) {
	const replacedBy: string[] = [];
	const documentElement = { hidden: false };
	new Function('window', 'document', 'location', nativeHostRedirectScript('/app'))(page, { documentElement }, {
		replace: (url: string) => replacedBy.push(url)
	});
	return { hidden: documentElement.hidden, replacedBy };
}

/** Runs the head script that links the text faces' sheet in a plain browser; the sheets it linked, and whether each holds the first paint. */
function runTextFacesScript(page: object) {
	const { window } = new JSDOM('<!doctype html><head></head><body></body>');
	new Function('window', 'document', textFacesLinkScript())(page, window.document);
	return [...window.document.querySelectorAll('link')].map((link) => `${link.rel} ${link.getAttribute('href')} ${link.getAttribute('blocking')}`);
}

const web = { desktop: false, mobile: false, native: false, word: 'web', kind: 'web' };

describe('host detection', () => {
	it.each([
		{
			name: 'the desktop program',
			page: { __QUILLET__: bridge },
			want: { desktop: true, mobile: false, native: true, word: 'desktop-word', kind: 'desktop' }
		},
		{
			name: 'the desktop program, even with a mobile object present',
			page: { __QUILLET__: bridge, QuilletMobile: mobile(true, 'android') },
			want: { desktop: true, mobile: true, native: true, word: 'desktop-word', kind: 'desktop' }
		},
		{
			name: 'the mobile app on iOS',
			page: { QuilletMobile: mobile(true, 'ios') },
			want: { desktop: false, mobile: true, native: true, word: 'ios', kind: 'ios' }
		},
		{
			name: 'the mobile app on Android',
			page: { QuilletMobile: mobile(true, 'android') },
			want: { desktop: false, mobile: true, native: true, word: 'android', kind: 'android' }
		},
		{
			name: 'the mobile app on another system',
			page: { QuilletMobile: mobile(true, 'harmony') },
			want: { desktop: false, mobile: true, native: true, word: 'web', kind: 'web' }
		},
		{
			name: 'the mobile app reporting its system in the wrong case',
			page: { QuilletMobile: mobile(true, 'iOS') },
			want: { desktop: false, mobile: true, native: true, word: 'web', kind: 'web' }
		},
		{
			name: 'the mobile app whose system query throws',
			page: { QuilletMobile: { isNativeApp: () => true, getPlatform: throwing } },
			want: { desktop: false, mobile: true, native: true, word: 'web', kind: 'web' }
		},
		{
			name: 'a mobile object answering false',
			page: { QuilletMobile: mobile(false, 'ios') },
			want: web
		},
		{
			name: 'a mobile object answering the text "true"',
			page: { QuilletMobile: mobile('true', 'ios') },
			want: web
		},
		{
			name: 'a mobile object whose query throws',
			page: { QuilletMobile: { isNativeApp: throwing, getPlatform: () => 'ios' } },
			want: web
		},
		{
			name: 'a mobile object without the query',
			page: { QuilletMobile: { getPlatform: () => 'ios' } },
			want: web
		},
		{ name: 'a null mobile object', page: { QuilletMobile: null }, want: web },
		{
			name: 'a page global of the same name that is not the bridge',
			page: { __QUILLET__: { version: 1 } },
			want: web
		},
		{ name: 'a plain browser', page: {}, want: web }
	])('$name', ({ page, want }) => {
		vi.stubGlobal('window', page);
		expect({
			desktop: isDesktopShell(),
			mobile: isMobileShell(),
			native: isNativeApp(),
			word: platformWord(),
			kind: deviceKind()
		}).toEqual(want);
		// The page's early script, which runs before the UI has loaded, decides the same.
		expect(runRedirectScript(page)).toEqual(want.native ? { hidden: true, replacedBy: ['/app'] } : { hidden: false, replacedBy: [] });
		// A native host gets the text faces once its UI has started; a plain browser from the head, before its first paint.
		expect(runTextFacesScript(page)).toEqual(want.native ? [] : [`stylesheet ${TEXT_FACES_URL} render`]);
	});

	it('gives the plain-browser answers without a page (prerendering)', () => {
		expect(typeof window).toBe('undefined');
		expect(isDesktopShell()).toBe(false);
		expect(isMobileShell()).toBe(false);
		expect(isNativeApp()).toBe(false);
		expect(platformWord()).toBe('web');
		expect(deviceKind()).toBe('web');
	});
});
