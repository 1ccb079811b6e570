import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { anyString, loaderProperties, loose, recordText, storedUnder } from '$lib/testing/loader-properties';
import { MemoryStore } from '$lib/testing/fakes';
import {
	SEARCH_STATE_KEY,
	SEARCH_TABS,
	cardSearchUrl,
	faqSearchUrl,
	loadSearchState,
	saveSearchState,
	type SearchState
} from './search-state';

const ORIGIN = 'https://cards.example';

/** Whitespace a keyword may be typed with, the full-width space and line breaks included. */
const padding = fc.constantFrom('', ' ', '\u3000', '\n', '\t ', '\u00a0');
const keyword = fc
	.tuple(padding, fc.oneof(anyString, fc.constantFrom('ピカチュウ ex', 'ボスの指令')), padding)
	.map((parts) => parts.join(''));

const shapedState = fc.record(
	{ keyword: loose(keyword), activeTab: loose(fc.constantFrom(...SEARCH_TABS, 'rules', 'FAQ')) },
	{ requiredKeys: [] }
);

/** What the page saves: a submitted keyword is trimmed. */
const validState: fc.Arbitrary<SearchState> = fc.record({
	keyword: keyword.map((text) => text.trim()),
	activeTab: fc.constantFrom(...SEARCH_TABS)
});

describe('the stored search state, whatever the store holds', () => {
	loaderProperties({
		load: loadSearchState,
		save: saveSearchState,
		check: (state) => {
			expect(Object.keys(state)).toEqual(['keyword', 'activeTab']);
			expect(state.keyword).toBeTypeOf('string');
			expect(state.keyword, 'a trimmed keyword').toBe(state.keyword.trim());
			expect(SEARCH_TABS).toContain(state.activeTab);
			// The page builds both result addresses from the keyword as soon as it opens.
			expect(cardSearchUrl(ORIGIN, state.keyword)).toContain(ORIGIN);
			expect(faqSearchUrl(ORIGIN, state.keyword)).toContain(ORIGIN);
		},
		stored: storedUnder(SEARCH_STATE_KEY, recordText(shapedState, validState.map((state) => JSON.stringify(state)))),
		valid: validState
	});

	it('builds both addresses for a keyword stored with half a surrogate pair, which becomes U+FFFD', () => {
		const store = new MemoryStore({ [SEARCH_STATE_KEY]: '{"keyword":"ピカ\\ud800チュウ"}' });
		const { keyword } = loadSearchState(store);
		expect(new URL(cardSearchUrl(ORIGIN, keyword)).searchParams.get('keyword')).toBe('ピカ\ufffdチュウ');
		expect(new URL(faqSearchUrl(ORIGIN, keyword)).searchParams.get('freeword')).toBe('ピカ\ufffdチュウ');
	});
});
