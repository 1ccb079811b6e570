import { JSDOM } from 'jsdom';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { SAVE_FAILED_MESSAGE, saveTextFile, type SaveHost } from './save-file';

const { window } = new JSDOM('<!doctype html><html><body></body></html>');
const { document, HTMLAnchorElement } = window;
beforeAll(() => vi.stubGlobal('document', document));
afterAll(() => vi.unstubAllGlobals());

function desktop(answer: (url: string) => Promise<unknown>) {
	const clicked: { href: string; download: string }[] = [];
	const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
		clicked.push({ href: this.href, download: this.download });
	});
	const asked: string[] = [];
	const host: SaveHost = {
		desktop: true,
		expect: async (url) => void asked.push(`expect ${url}`),
		savedPath: (url) => (asked.push(url), answer(url))
	};
	return { host, clicked, asked, restore: () => click.mockRestore() };
}

describe('saving under the desktop program', () => {
	it('downloads the text from a blob address and asks for that address’s path', async () => {
		const { host, clicked, asked, restore } = desktop(async () => ({ path: '/home/u/Downloads/r-2.csv' }));
		const saved = await saveTextFile('r.csv', '\ufeffa,b\r\n', 'text/csv', host);
		restore();
		expect(saved).toEqual({ ok: true, location: '/home/u/Downloads/r-2.csv' });
		expect(clicked).toEqual([{ href: asked[1], download: 'r.csv' }]);
		expect(asked[0]).toBe(`expect ${asked[1]}`);
		expect(asked[1]).toMatch(/^blob:/);
		expect(document.querySelectorAll('a')).toHaveLength(0);
	});

	it.each([
		{ name: 'refused', answer: () => Promise.reject(new Error('no download started for this address')) },
		{ name: 'answered without a path', answer: async () => ({}) },
		{ name: 'answered with nothing', answer: async () => null }
	])('fails with the user’s message when the program $name', async ({ answer }) => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		const { host, restore } = desktop(answer);
		expect(await saveTextFile('r.csv', 'x', 'text/csv', host)).toEqual({ ok: false, message: SAVE_FAILED_MESSAGE });
		restore();
		warn.mockRestore();
	});
});

describe('saving in a browser', () => {
	it('is an ordinary download with no known location', async () => {
		const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
		const savedPath = vi.fn();
		expect(await saveTextFile('r.csv', 'x', 'text/csv', { desktop: false, expect: savedPath, savedPath })).toEqual({
			ok: true,
			location: null
		});
		expect(click).toHaveBeenCalledOnce();
		expect(savedPath).not.toHaveBeenCalled();
		click.mockRestore();
	});
});
