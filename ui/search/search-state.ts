/**
 * The search page's saved state under "pellwick:card-search-state" (the key keeps the name of
 * earlier versions, so their users find their last search again), and the two result addresses
 * a keyword makes. Anything unreadable loads as the default, silently.
 */
import { readStoredJson, writeStored, type KeyValueStore } from '$lib/storage';
import { encodeComponent } from '$lib/uri-component';

export const SEARCH_STATE_KEY = 'pellwick:card-search-state';

export const SEARCH_TABS = ['card-search', 'faq'] as const;
export type SearchTab = (typeof SEARCH_TABS)[number];

export interface SearchState {
	keyword: string;
	activeTab: SearchTab;
}

export const DEFAULT_SEARCH_STATE: SearchState = Object.freeze({ keyword: '', activeTab: 'card-search' });

const isSearchTab = (value: unknown): value is SearchTab =>
	typeof value === 'string' && (SEARCH_TABS as readonly string[]).includes(value);

/** Each field is taken on its own when it is usable; everything else falls back to the default. */
export function repairSearchState(saved: unknown): SearchState {
	if (typeof saved !== 'object' || saved === null || Array.isArray(saved)) return { ...DEFAULT_SEARCH_STATE };
	const { keyword, activeTab } = saved as Record<string, unknown>;
	return {
		keyword: typeof keyword === 'string' ? keyword.trim() : '',
		activeTab: isSearchTab(activeTab) ? activeTab : DEFAULT_SEARCH_STATE.activeTab
	};
}

export function loadSearchState(store?: KeyValueStore | null): SearchState {
	return repairSearchState(readStoredJson(SEARCH_STATE_KEY, store));
}

export function saveSearchState(state: SearchState, store?: KeyValueStore | null): void {
	writeStored(SEARCH_STATE_KEY, JSON.stringify({ keyword: state.keyword, activeTab: state.activeTab }), store);
}

/** The card search's result list for the keyword (empty: the site's unfiltered search). */
export function cardSearchUrl(origin: string, keyword: string): string {
	const query = [
		['keyword', encodeComponent(keyword)],
		['se_ta', ''],
		['regulation_sidebar_form', 'XY'],
		['pg', ''],
		['illust', ''],
		['sm_and_keyword', 'true']
	];
	return `${origin}/card-search/index.php?${joinQuery(query)}#SearchResultListArea`;
}

/** The rules Q&A search for the keyword, scrolled to its results by a text fragment. */
export function faqSearchUrl(origin: string, keyword: string): string {
	const query = [
		['freeword', encodeComponent(keyword)],
		['regulation_faq_main_item1', 'XY']
	];
	return `${origin}/rules/faq/search.php?${joinQuery(query)}#:~:text=${encodeURIComponent('検索条件')}`;
}

const joinQuery = (pairs: string[][]): string => pairs.map(([name, value]) => `${name}=${value}`).join('&');
