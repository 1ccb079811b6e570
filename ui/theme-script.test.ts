import { readFileSync } from 'node:fs';
import { JSDOM } from 'jsdom';
import { describe, expect, it } from 'vitest';
import { prepareStorage, STORAGE_THROWS, type StoredForEarlyScript } from './lib/testing/early-script-storage';

// The early theme script is tested as it stands in the page template, so a wrong edit of the
// template fails here.
const template = readFileSync(new URL('./app.html', import.meta.url), 'utf8');

/** Loads the template with the given stored theme and system preference; true when the page is dark. */
function pageIsDark(stored: StoredForEarlyScript, systemPrefersDark: boolean): boolean {
	const dom = new JSDOM(template, {
		url: 'https://quillet.test/',
		runScripts: 'dangerously',
		beforeParse(window) {
			window.matchMedia = (query: string) =>
				({
					matches: systemPrefersDark && query === '(prefers-color-scheme: dark)',
					media: query
				}) as MediaQueryList;
			prepareStorage(window, 'quillet-theme', stored);
		}
	});
	try {
		return dom.window.document.documentElement.classList.contains('dark');
	} finally {
		dom.window.close();
	}
}

describe('early theme script', () => {
	it.each([
		{ stored: null, systemPrefersDark: true, dark: true },
		{ stored: null, systemPrefersDark: false, dark: false },
		{ stored: '', systemPrefersDark: true, dark: true },
		{ stored: '', systemPrefersDark: false, dark: false },
		{ stored: 'dark', systemPrefersDark: true, dark: true },
		{ stored: 'dark', systemPrefersDark: false, dark: true },
		{ stored: 'light', systemPrefersDark: true, dark: false },
		{ stored: 'light', systemPrefersDark: false, dark: false },
		{ stored: 'garbage', systemPrefersDark: true, dark: false },
		{ stored: 'garbage', systemPrefersDark: false, dark: false },
		{ stored: STORAGE_THROWS, systemPrefersDark: true, dark: true },
		{ stored: STORAGE_THROWS, systemPrefersDark: false, dark: false }
	] satisfies { stored: StoredForEarlyScript; systemPrefersDark: boolean; dark: boolean }[])(
		'stored $stored, system prefers dark $systemPrefersDark -> dark $dark',
		({ stored, systemPrefersDark, dark }) => {
			expect(pageIsDark(stored, systemPrefersDark)).toBe(dark);
		}
	);

	it('is the only inline script of the template', () => {
		const scripts = [...template.matchAll(/<script\b[^>]*>/g)];
		expect(scripts).toHaveLength(1);
		expect(scripts[0]?.[0]).toBe('<script>');
	});
});

describe('page template head', () => {
	const head = new JSDOM(template).window.document.head;

	it('declares the theme colours: light, dark, then one without media', () => {
		const metas = [...head.querySelectorAll('meta[name="theme-color"]')].map((meta) => [
			meta.getAttribute('media'),
			meta.getAttribute('content')
		]);
		expect(metas).toEqual([
			['(prefers-color-scheme: light)', '#f7fafa'],
			['(prefers-color-scheme: dark)', '#212931'],
			[null, '#f7fafa']
		]);
	});

	it('paints the page background in a style element that carries the nonce marker', () => {
		const styles = head.querySelectorAll('style');
		expect(styles).toHaveLength(1);
		expect(styles[0]?.getAttribute('nonce')).toBe('__QUILLET_STYLE_NONCE__');
		expect(styles[0]?.textContent).toContain('html{background:#f7fafa;color-scheme:light}');
		expect(styles[0]?.textContent).toContain('html.dark{background:#212931;color-scheme:dark}');
	});
});
