/**
 * Light and dark appearance. The early script in the page template has already put the stored
 * choice on the page before the first drawing; this module settles it at start-up and stores the
 * user's switches.
 */
import { pageStore, readStored, writeStored, type KeyValueStore } from '$lib/storage';

export type Theme = 'light' | 'dark';

export const THEME_KEY = 'quillet-theme';

/** The page background of each theme, also handed to the browser chrome. */
export const THEME_COLOURS: Record<Theme, string> = { light: '#f7fafa', dark: '#212931' };

export interface ThemeEnvironment {
	store: KeyValueStore | null;
	systemPrefersDark(): boolean;
	root: HTMLElement | null;
	/** The theme-colour declaration without a media condition. */
	themeColour: HTMLMetaElement | null;
}

export function pageThemeEnvironment(): ThemeEnvironment {
	const page = typeof document === 'undefined' ? undefined : document;
	return {
		store: pageStore(),
		systemPrefersDark() {
			try {
				return matchMedia('(prefers-color-scheme: dark)').matches;
			} catch {
				return false;
			}
		},
		root: page?.documentElement ?? null,
		themeColour: page?.querySelector<HTMLMetaElement>('meta[name="theme-color"]:not([media])') ?? null
	};
}

export function isTheme(value: unknown): value is Theme {
	return value === 'light' || value === 'dark';
}

/**
 * The stored choice, else the system preference. Without a store the system preference still
 * decides, as it does in the early script, so the page never flips at start-up.
 */
export function readTheme(env: ThemeEnvironment = pageThemeEnvironment()): Theme {
	const stored = readStored(THEME_KEY, env.store);
	if (isTheme(stored)) return stored;
	return env.systemPrefersDark() ? 'dark' : 'light';
}

export function applyTheme(theme: Theme, env: ThemeEnvironment = pageThemeEnvironment()): void {
	env.root?.classList.toggle('dark', theme === 'dark');
	env.themeColour?.setAttribute('content', THEME_COLOURS[theme]);
}

export function initTheme(env: ThemeEnvironment = pageThemeEnvironment()): Theme {
	const theme = readTheme(env);
	applyTheme(theme, env);
	return theme;
}

export function setTheme(theme: Theme, env: ThemeEnvironment = pageThemeEnvironment()): Theme {
	writeStored(THEME_KEY, theme, env.store);
	applyTheme(theme, env);
	return theme;
}

export const otherTheme = (theme: Theme): Theme => (theme === 'dark' ? 'light' : 'dark');

/** The theme the page shows right now. */
export function themeOnPage(root: HTMLElement | null = pageThemeEnvironment().root): Theme {
	return root?.classList.contains('dark') ? 'dark' : 'light';
}
