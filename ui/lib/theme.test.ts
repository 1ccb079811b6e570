import { JSDOM } from 'jsdom';
import { describe, expect, it } from 'vitest';
import { MemoryStore } from '$lib/testing/fakes';
import { applyTheme, initTheme, readTheme, setTheme, THEME_KEY, type ThemeEnvironment } from './theme';

const HEAD = `<meta name="theme-color" media="(prefers-color-scheme: light)" content="#f7fafa">
<meta name="theme-color" media="(prefers-color-scheme: dark)" content="#212931">
<meta name="theme-color" content="#f7fafa">`;

type Storage = 'works' | 'throws' | 'absent';

function environment(stored: string | null, systemDark: boolean, storage: Storage = 'works') {
	const { document } = new JSDOM(`<!doctype html><html><head>${HEAD}</head><body></body></html>`).window;
	const store = new MemoryStore(stored === null ? {} : { [THEME_KEY]: stored });
	store.failing = storage === 'throws';
	const env: ThemeEnvironment = {
		store: storage === 'absent' ? null : store,
		systemPrefersDark: () => systemDark,
		root: document.documentElement,
		themeColour: document.querySelector('meta[name="theme-color"]:not([media])')
	};
	const colours = () =>
		[...document.querySelectorAll('meta[name="theme-color"]')].map((meta) => meta.getAttribute('content'));
	return { env, store, document, colours };
}

describe('readTheme', () => {
	it.each<{ stored: string | null; systemDark: boolean; storage?: Storage; theme: string }>([
		{ stored: 'dark', systemDark: false, theme: 'dark' },
		{ stored: 'light', systemDark: true, theme: 'light' },
		{ stored: null, systemDark: true, theme: 'dark' },
		{ stored: null, systemDark: false, theme: 'light' },
		{ stored: 'Dark', systemDark: true, theme: 'dark' },
		{ stored: 'Dark', systemDark: false, theme: 'light' },
		{ stored: '"dark"', systemDark: false, theme: 'light' },
		{ stored: '', systemDark: true, theme: 'dark' },
		{ stored: 'dark', systemDark: true, storage: 'throws', theme: 'dark' },
		{ stored: 'dark', systemDark: false, storage: 'throws', theme: 'light' },
		{ stored: null, systemDark: true, storage: 'absent', theme: 'dark' },
		{ stored: null, systemDark: false, storage: 'absent', theme: 'light' }
	])('stored $stored ($storage), system dark $systemDark -> $theme', ({ stored, systemDark, storage, theme }) => {
		expect(readTheme(environment(stored, systemDark, storage).env)).toBe(theme);
	});
});

describe('applying the theme', () => {
	it('sets the class and rewrites only the media-less colour', () => {
		const { env, document, colours } = environment(null, false);
		applyTheme('dark', env);
		expect(document.documentElement.classList.contains('dark')).toBe(true);
		expect(colours()).toEqual(['#f7fafa', '#212931', '#212931']);
		applyTheme('light', env);
		expect(document.documentElement.classList.contains('dark')).toBe(false);
		expect(colours()).toEqual(['#f7fafa', '#212931', '#f7fafa']);
	});

	it('initTheme applies without storing anything', () => {
		const { env, store, document } = environment(null, true);
		expect(initTheme(env)).toBe('dark');
		expect(document.documentElement.classList.contains('dark')).toBe(true);
		expect(store.values.has(THEME_KEY)).toBe(false);
	});

	it('setTheme stores the choice, which then wins over the system preference', () => {
		const { env, store, document } = environment(null, true);
		expect(setTheme('light', env)).toBe('light');
		expect(store.values.get(THEME_KEY)).toBe('light');
		expect(document.documentElement.classList.contains('dark')).toBe(false);
		expect(readTheme(env)).toBe('light');
	});

	it('setTheme still switches the page when the store refuses the write', () => {
		const { env, document } = environment(null, false, 'throws');
		expect(setTheme('dark', env)).toBe('dark');
		expect(document.documentElement.classList.contains('dark')).toBe(true);
	});
});
