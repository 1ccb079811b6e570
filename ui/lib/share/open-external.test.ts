import { afterEach, describe, expect, it, vi } from 'vitest';
import { openExternal } from './open-external';

afterEach(() => {
	vi.unstubAllGlobals();
	vi.restoreAllMocks();
});

const URL_OUT = 'https://example.com/pairings';

function desktopPage(invoke: (cmd: string, args?: object) => Promise<unknown>) {
	const page = { __QUILLET__: { invoke: vi.fn(invoke) }, open: vi.fn() };
	vi.stubGlobal('window', page);
	return page;
}

function mobilePage(browser: unknown) {
	const page = { QuilletMobile: { isNativeApp: () => true, getPlatform: () => 'ios', browser }, open: vi.fn() };
	vi.stubGlobal('window', page);
	return page;
}

describe('openExternal in the desktop program', () => {
	it('asks the opener for the address and nothing else', async () => {
		const page = desktopPage(async () => null);
		await openExternal(URL_OUT);
		expect(page.__QUILLET__.invoke).toHaveBeenCalledExactlyOnceWith('plugin:opener|open_url', { url: URL_OUT });
		expect(page.open).not.toHaveBeenCalled();
	});

	it.each([
		{ name: 'an Error', reason: new Error('not allowed'), message: 'not allowed' },
		{ name: 'a bare refusal text', reason: 'scheme not allowed', message: 'scheme not allowed' }
	])('logs a failed opener ($name) and resolves without a fallback', async ({ reason, message }) => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		const page = desktopPage(() => Promise.reject(reason));
		await expect(openExternal(URL_OUT)).resolves.toBeUndefined();
		expect(warn).toHaveBeenCalledExactlyOnceWith('[external-link] opener failed', expect.objectContaining({ message }));
		expect(page.open).not.toHaveBeenCalled();
	});
});

describe('openExternal in the mobile app', () => {
	it('opens the in-app browser', async () => {
		const browser = { open: vi.fn(async () => {}) };
		const page = mobilePage(browser);
		await openExternal(URL_OUT);
		expect(browser.open).toHaveBeenCalledExactlyOnceWith({ url: URL_OUT });
		expect(page.open).not.toHaveBeenCalled();
	});

	it.each([
		{ name: 'the browser rejects', browser: { open: () => Promise.reject(new Error('no activity')) } },
		{
			name: 'the browser throws',
			browser: {
				open: () => {
					throw new Error('not ready');
				}
			}
		},
		{ name: 'there is no browser', browser: undefined },
		{ name: 'the browser has no open function', browser: { open: 'yes' } }
	])('falls back to a new browsing context when $name', async ({ browser }) => {
		const page = mobilePage(browser);
		await expect(openExternal(URL_OUT)).resolves.toBeUndefined();
		expect(page.open).toHaveBeenCalledExactlyOnceWith(URL_OUT, '_blank', 'noopener');
	});
});

describe('openExternal in a plain browser', () => {
	it('opens a new browsing context without an opener', async () => {
		const page = { open: vi.fn() };
		vi.stubGlobal('window', page);
		await openExternal(URL_OUT);
		expect(page.open).toHaveBeenCalledExactlyOnceWith(URL_OUT, '_blank', 'noopener');
	});

	it('resolves when the page may not open windows', async () => {
		vi.stubGlobal('window', {
			open: () => {
				throw new Error('blocked');
			}
		});
		await expect(openExternal(URL_OUT)).resolves.toBeUndefined();
	});
});
