import { describe, expect, it, vi } from 'vitest';

vi.mock('$lib/settings', () => ({ settings: { productSiteOrigin: 'https://site.example' } }));

const { SITE_PATHS, contactEndpoint, siteUrl } = await import('./endpoints');

describe('product web site addresses', () => {
	it.each([
		{ native: true, origin: 'https://site.example', url: 'https://site.example/api/contact' },
		{ native: true, origin: 'https://site.example/', url: 'https://site.example/api/contact' },
		{ native: false, origin: 'https://site.example', url: '/api/contact' }
	])('native $native, origin $origin -> $url', ({ native, origin, url }) => {
		expect(contactEndpoint({ native, origin })).toBe(url);
	});

	it('uses the built origin in a native host', () => {
		vi.stubGlobal('window', { __QUILLET__: { invoke: () => Promise.resolve(null) } });
		try {
			expect(siteUrl(SITE_PATHS.latestRelease)).toBe('https://site.example/downloads/latest.json');
		} finally {
			vi.unstubAllGlobals();
		}
	});

	it('refuses a path that is not rooted', () => {
		expect(() => siteUrl('api/contact', { native: false, origin: '' })).toThrow();
	});
});
