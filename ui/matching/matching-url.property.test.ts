import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { isHttpsUrl } from '$lib/share/web-url';
import { anyString, loaderProperties, storedTogether, storedUnder, truncated, type StoredTexts } from '$lib/testing/loader-properties';
import { MemoryStore } from '$lib/testing/fakes';
import { Matching, type MatchingView } from './matching.svelte';
import { LEGACY_MATCHING_URL_KEY, MATCHING_URL_KEY, loadSavedUrl, saveUrl } from './matching-url';

const httpsUrl = fc.webUrl({ validSchemes: ['https'], withQueryParameters: true, withFragments: true });

/** What may be stored as an address: plain text, so anything a version, a scan or a typo left. */
const storedAddress = fc.oneof(
	httpsUrl,
	fc.webUrl({ validSchemes: ['http'] }),
	truncated(httpsUrl),
	httpsUrl.map((url) => ` ${url}\n`),
	fc.constantFrom('', 'https://', 'https:// example.org', 'HTTPS://pairings.example/r/1', 'javascript:alert(1)'),
	anyString
);

const stored = storedTogether(storedUnder(MATCHING_URL_KEY, storedAddress), storedUnder(LEGACY_MATCHING_URL_KEY, storedAddress));

/** The address the store holds for the page: the current key, else the one of earlier versions. */
const foundIn = (texts: StoredTexts): string => texts[MATCHING_URL_KEY] || texts[LEGACY_MATCHING_URL_KEY] || '';

interface Opened {
	view: MatchingView;
	savedUrl: string;
}

function openPage(store: MemoryStore): Opened {
	const page = new Matching({
		store,
		keepAwake: { acquire: async () => {}, release: async () => {} },
		openExternal: () => {},
		viewShown: () => Promise.resolve(),
		createScan: () => ({ start: () => Promise.resolve(), stop: () => {} })
	});
	return { view: page.view, savedUrl: page.savedUrl };
}

describe('the stored pairings address, whatever the store holds', () => {
	loaderProperties<Opened>({
		load: openPage,
		// The page writes only an address it accepted.
		save: ({ savedUrl }, store) => savedUrl && saveUrl(savedUrl, store),
		check: (opened, texts) => {
			const found = foundIn(texts);
			expect(opened).toEqual(isHttpsUrl(found) ? { view: 'ready', savedUrl: found } : { view: 'input', savedUrl: '' });
		},
		stored,
		valid: httpsUrl.map((savedUrl): Opened => ({ view: 'ready', savedUrl }))
	});

	it('moves an address found only under the earlier key to the current one, and loads it again from there', () => {
		fc.assert(
			fc.property(stored, (texts) => {
				const store = new MemoryStore(texts);
				const found = foundIn(texts);
				expect(loadSavedUrl(store)).toBe(found);
				const moved = !texts[MATCHING_URL_KEY] && found !== '';
				expect(Object.fromEntries(store.values)).toEqual(
					moved ? { ...texts, [MATCHING_URL_KEY]: found, [LEGACY_MATCHING_URL_KEY]: undefined } : texts
				);
				expect(loadSavedUrl(store)).toBe(found);
			})
		);
	});
});
