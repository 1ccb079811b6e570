/**
 * Every page but the timer screen is reached through a loader on first visit: the first drawing of
 * the program needs only the frame and the timer. The UI ships as one script, so today a loader
 * resolves at once and a page's code is compiled only when the page is first built; the loaders
 * keep the pages apart should they ever be split into files of their own again.
 * A page's code is loaded once per run; later visits get it at once.
 */
import type { Component } from 'svelte';
import type { FrameState } from './frame-state.svelte';
import type { PageId } from './pages';

/** The pages that take nothing from the frame. */
export type BarePageId = Exclude<PageId, 'timer' | 'settings'>;

export type SettingsPageComponent = Component<{ frame: FrameState; onToggleTheme: () => void }>;

const BARE_PAGES: Record<BarePageId, () => Promise<{ default: Component }>> = {
	'card-search': () => import('ui/search/CardSearchPage.svelte'),
	'match-log': () => import('ui/match-log/MatchLogPage.svelte'),
	'break-manager': () => import('ui/breaks/BreakManagerPage.svelte'),
	'ruling-report': () => import('ui/rulings/RulingReportPage.svelte'),
	matching: () => import('ui/matching/MatchingPage.svelte'),
	'round-history': () => import('ui/history/RoundHistoryPage.svelte'),
	faq: () => import('./legal/FaqPage.svelte'),
	privacy: () => import('./legal/PrivacyPage.svelte'),
	terms: () => import('./legal/TermsPage.svelte')
};

const loaded = new Map<string, Promise<unknown>>();

/** Loads once; a failed load is forgotten, so the next visit tries again. */
function once<T>(id: string, load: () => Promise<{ default: T }>): Promise<T> {
	let page = loaded.get(id) as Promise<T> | undefined;
	if (!page) {
		page = load().then((module) => module.default);
		page.catch(() => loaded.delete(id));
		loaded.set(id, page);
	}
	return page;
}

export const loadPage = (id: BarePageId): Promise<Component> => once(id, BARE_PAGES[id]);

export const loadSettingsPage = (): Promise<SettingsPageComponent> =>
	once('settings', () => import('./settings/SettingsPage.svelte'));
