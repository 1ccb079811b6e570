import { describe, expect, it } from 'vitest';
import { MemoryStore } from '$lib/testing/fakes';
import { CardSearch } from './search-page.svelte';
import {
	SEARCH_STATE_KEY,
	cardSearchUrl,
	faqSearchUrl,
	repairSearchState
} from './search-state';

const ORIGIN = 'https://cards.example';
const FRAGMENT = '#:~:text=%E6%A4%9C%E7%B4%A2%E6%9D%A1%E4%BB%B6';

describe('result addresses', () => {
	it.each([
		['ピカチュウ ex', '%E3%83%94%E3%82%AB%E3%83%81%E3%83%A5%E3%82%A6%20ex'],
		['', ''],
		["N's & 50%/?#", "N's%20%26%2050%25%2F%3F%23"],
		['(ボス)の指令!', '(%E3%83%9C%E3%82%B9)%E3%81%AE%E6%8C%87%E4%BB%A4!']
	])('carry %j as %j in both searches', (keyword, encoded) => {
		expect(cardSearchUrl(ORIGIN, keyword)).toBe(
			`${ORIGIN}/card-search/index.php?keyword=${encoded}&se_ta=&regulation_sidebar_form=XY&pg=&illust=&sm_and_keyword=true#SearchResultListArea`
		);
		expect(faqSearchUrl(ORIGIN, keyword)).toBe(
			`${ORIGIN}/rules/faq/search.php?freeword=${encoded}&regulation_faq_main_item1=XY${FRAGMENT}`
		);
	});

	it('ends the Q&A address in a text fragment for the result heading', () => {
		const url = new URL(faqSearchUrl(ORIGIN, 'x'));
		expect(decodeURIComponent(url.hash)).toBe('#:~:text=検索条件');
		expect(url.searchParams.get('freeword')).toBe('x');
	});
});

describe('saved search state', () => {
	it.each([
		['a full record', { keyword: 'リザードン', activeTab: 'faq' }, { keyword: 'リザードン', activeTab: 'faq' }],
		['an unknown tab', { keyword: 'x', activeTab: 'rules' }, { keyword: 'x', activeTab: 'card-search' }],
		['a tab of another case', { keyword: 'x', activeTab: 'FAQ' }, { keyword: 'x', activeTab: 'card-search' }],
		['a keyword that is no text', { keyword: 42, activeTab: 'faq' }, { keyword: '', activeTab: 'faq' }],
		['spaces around the keyword', { keyword: '\u3000x ', activeTab: 'faq' }, { keyword: 'x', activeTab: 'faq' }],
		['an array', ['x'], { keyword: '', activeTab: 'card-search' }],
		['null', null, { keyword: '', activeTab: 'card-search' }],
		['a string', 'faq', { keyword: '', activeTab: 'card-search' }],
		['nothing', undefined, { keyword: '', activeTab: 'card-search' }]
	])('repairs %s', (_name, saved, expected) => {
		expect(repairSearchState(saved)).toEqual(expected);
	});

	it.each([['{"keyword":'], ['not json'], ['']])('opens empty on the card tab over %j', (text) => {
		const search = new CardSearch({ origin: ORIGIN, store: new MemoryStore({ [SEARCH_STATE_KEY]: text }) });
		expect([search.fieldText, search.keyword, search.activeTab, search.searched]).toEqual(['', '', 'card-search', false]);
	});

	it('opens empty when the store throws', () => {
		const store = new MemoryStore({ [SEARCH_STATE_KEY]: '{"keyword":"x","activeTab":"faq"}' });
		store.failing = true;
		expect(new CardSearch({ origin: ORIGIN, store }).keyword).toBe('');
	});
});

describe('the search page', () => {
	it('restores the last keyword and tab into the field and the frames', () => {
		const store = new MemoryStore({ [SEARCH_STATE_KEY]: '{"keyword":"ナンジャモ","activeTab":"faq"}' });
		const search = new CardSearch({ origin: ORIGIN, store });
		expect(search.fieldText).toBe('ナンジャモ');
		expect(search.activeTab).toBe('faq');
		expect(search.searched).toBe(true);
		expect(search.cardUrl).toBe(cardSearchUrl(ORIGIN, 'ナンジャモ'));
		expect(search.faqUrl).toBe(faqSearchUrl(ORIGIN, 'ナンジャモ'));
	});

	it('submits the trimmed field, saves it, and keeps typed text out of the store', () => {
		const store = new MemoryStore();
		const search = new CardSearch({ origin: ORIGIN, store });
		search.fieldText = ' 博士の研究\u3000';
		expect(store.values.size).toBe(0);
		search.submitSearch();
		expect(search.keyword).toBe('博士の研究');
		expect(search.cardUrl).toBe(cardSearchUrl(ORIGIN, '博士の研究'));
		expect(JSON.parse(store.values.get(SEARCH_STATE_KEY) ?? '')).toEqual({ keyword: '博士の研究', activeTab: 'card-search' });

		search.fieldText = 'not submitted';
		search.selectTab('faq');
		expect(JSON.parse(store.values.get(SEARCH_STATE_KEY) ?? '')).toEqual({ keyword: '博士の研究', activeTab: 'faq' });
	});

	it('brings the cover back for a keyword of spaces only', () => {
		const search = new CardSearch({ origin: ORIGIN, store: new MemoryStore() });
		search.fieldText = 'x';
		search.submitSearch();
		search.fieldText = ' \u3000 ';
		search.submitSearch();
		expect(search.searched).toBe(false);
		expect(search.faqUrl).toBe(faqSearchUrl(ORIGIN, ''));
	});

	it('keeps working when the store refuses writes', () => {
		const store = new MemoryStore();
		store.failing = true;
		const search = new CardSearch({ origin: ORIGIN, store });
		search.fieldText = 'x';
		search.submitSearch();
		search.selectTab('faq');
		expect([search.keyword, search.activeTab]).toEqual(['x', 'faq']);
	});

});
