export { default as CardSearchPage } from './CardSearchPage.svelte';
export { CardSearch } from './search-page.svelte';
export {
	SEARCH_STATE_KEY,
	SEARCH_TABS,
	cardSearchUrl,
	faqSearchUrl,
	loadSearchState,
	repairSearchState,
	type SearchState,
	type SearchTab
} from './search-state';
