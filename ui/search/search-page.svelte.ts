/**
 * The search page's state: the field, the submitted keyword and the tab. It starts from the saved
 * state and saves after every submit and tab change; text typed but not submitted is not kept.
 */
import type { KeyValueStore } from '$lib/storage';
import {
	cardSearchUrl,
	faqSearchUrl,
	loadSearchState,
	saveSearchState,
	type SearchTab
} from './search-state';

export interface CardSearchOptions {
	/** The card-database site's origin, without a trailing slash. */
	origin: string;
	store?: KeyValueStore | null;
}

export class CardSearch {
	/** What the field holds; it is kept only once submitted. */
	fieldText = $state('');
	#keyword = $state('');
	#activeTab: SearchTab = $state('card-search');
	readonly cardUrl: string = $derived.by(() => cardSearchUrl(this.#origin, this.keyword));
	readonly faqUrl: string = $derived.by(() => faqSearchUrl(this.#origin, this.keyword));

	readonly #origin: string;
	readonly #store: KeyValueStore | null | undefined;

	constructor({ origin, store }: CardSearchOptions) {
		this.#origin = origin;
		this.#store = store;
		const saved = loadSearchState(store);
		this.#keyword = saved.keyword;
		this.fieldText = saved.keyword;
		this.#activeTab = saved.activeTab;
	}

	/** The keyword the frames show; empty until the first search. */
	get keyword(): string {
		return this.#keyword;
	}

	get activeTab(): SearchTab {
		return this.#activeTab;
	}

	/** Nothing has been searched yet: the results lie under the cover. */
	get searched(): boolean {
		return this.keyword !== '';
	}

	submitSearch(): void {
		this.#keyword = this.fieldText.trim();
		this.#save();
	}

	selectTab(tab: SearchTab): void {
		this.#activeTab = tab;
		this.#save();
	}

	#save(): void {
		saveSearchState({ keyword: this.keyword, activeTab: this.activeTab }, this.#store);
	}
}
