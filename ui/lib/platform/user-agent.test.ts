import { afterEach, describe, expect, it, vi } from 'vitest';
import { isMobileBrowser, osFromUserAgent } from './user-agent';

afterEach(() => {
	vi.unstubAllGlobals();
});

const IPHONE =
	'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1';
const IPAD =
	'Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.6 Mobile/15E148 Safari/604.1';
const MAC =
	'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15';
const ANDROID =
	'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Mobile Safari/537.36';
const WINDOWS =
	'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36';
const WINDOWS_PHONE =
	'Mozilla/5.0 (Windows Phone 10.0; Android 6.0.1; Microsoft; Lumia 950) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/52.0.2743.116 Mobile Safari/537.36 Edge/15.15063';
const LINUX = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const LINUX_FIREFOX = 'Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0';
const CHROME_OS =
	'Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36';

describe('user-agent rules', () => {
	it.each([
		{ name: 'iPhone', userAgent: IPHONE, touch: 5, mobile: true, os: 'ios' },
		{ name: 'iPad', userAgent: IPAD, touch: 5, mobile: true, os: 'ios' },
		{ name: 'iPod', userAgent: 'Mozilla/5.0 (iPod touch; CPU iPhone OS 12_5)', touch: 5, mobile: true, os: 'ios' },
		{ name: 'iPad presenting itself as a Mac', userAgent: MAC, touch: 5, mobile: false, os: 'ios' },
		{ name: 'Mac', userAgent: MAC, touch: 0, mobile: false, os: 'macos' },
		{ name: 'Mac with a single touch point', userAgent: MAC, touch: 1, mobile: false, os: 'macos' },
		{ name: 'Mac without a touch reading', userAgent: MAC, touch: undefined, mobile: false, os: 'macos' },
		{ name: 'Android phone', userAgent: ANDROID, touch: 5, mobile: true, os: 'android' },
		{ name: '"android" in lower case', userAgent: 'somebrowser (android 13)', touch: 5, mobile: true, os: 'android' },
		{ name: '"ipad" in lower case', userAgent: 'somebrowser (ipad)', touch: 5, mobile: false, os: 'ios' },
		{ name: '"IPHONE" in upper case', userAgent: 'SOMEBROWSER (IPHONE)', touch: 5, mobile: false, os: 'ios' },
		{ name: 'Windows', userAgent: WINDOWS, touch: 0, mobile: false, os: 'windows' },
		{ name: 'Windows with a touch screen', userAgent: WINDOWS, touch: 10, mobile: false, os: 'windows' },
		{ name: 'bare "Windows"', userAgent: 'somebrowser (windows)', touch: 0, mobile: false, os: 'windows' },
		{ name: 'Windows phone naming Android', userAgent: WINDOWS_PHONE, touch: 5, mobile: true, os: 'android' },
		{ name: 'Linux desktop', userAgent: LINUX, touch: 0, mobile: false, os: 'linux' },
		{ name: 'Linux desktop with Firefox', userAgent: LINUX_FIREFOX, touch: 0, mobile: false, os: 'linux' },
		{ name: 'Chrome OS', userAgent: CHROME_OS, touch: 0, mobile: false, os: 'other' },
		{ name: 'empty text', userAgent: '', touch: 0, mobile: false, os: 'other' },
		{ name: 'no text', userAgent: undefined, touch: 0, mobile: false, os: 'other' }
	])('$name → mobile browser $mobile, system $os', ({ userAgent, touch, mobile, os }) => {
		const agent = { userAgent, maxTouchPoints: touch };
		expect(isMobileBrowser(agent)).toBe(mobile);
		expect(osFromUserAgent(agent)).toBe(os);
	});

	it('reads the page navigator when not given one', () => {
		vi.stubGlobal('navigator', { userAgent: MAC, maxTouchPoints: 5 });
		expect(osFromUserAgent()).toBe('ios');
		vi.stubGlobal('navigator', { userAgent: ANDROID, maxTouchPoints: 5 });
		expect(isMobileBrowser()).toBe(true);
		expect(osFromUserAgent()).toBe('android');
	});

	it('answers "other" and false without a navigator (prerendering)', () => {
		expect(typeof navigator).toBe('undefined');
		expect(isMobileBrowser()).toBe(false);
		expect(osFromUserAgent()).toBe('other');
	});

	it('does not count the mobile app as a mobile browser', () => {
		vi.stubGlobal('window', {
			QuilletMobile: { isNativeApp: () => true, getPlatform: () => 'ios' }
		});
		expect(isMobileBrowser({ userAgent: IPHONE, maxTouchPoints: 5 })).toBe(false);
		expect(osFromUserAgent({ userAgent: IPHONE, maxTouchPoints: 5 })).toBe('ios');
	});
});
