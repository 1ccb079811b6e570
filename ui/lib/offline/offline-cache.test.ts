import { describe, expect, it } from 'vitest';
import {
	dropOtherVersions,
	isTakeOverMessage,
	offlineCacheName,
	precache,
	precachePaths,
	respond,
	routeRequest,
	type Fetcher,
	type OfflineCache,
	type OfflineCaches
} from './offline-cache';

const ORIGIN = 'https://quillet.example';

/** Caches in memory, keyed by path and query the way the browser's are by address. */
function memoryCaches(initial: Record<string, Record<string, string>> = {}) {
	const stores = new Map<string, Map<string, string>>();
	for (const [name, entries] of Object.entries(initial)) stores.set(name, new Map(Object.entries(entries)));
	const keyOf = (request: Request | string) => {
		const url = new URL(typeof request === 'string' ? request : request.url, ORIGIN);
		return { full: url.pathname + url.search, path: url.pathname };
	};
	const caches: OfflineCaches = {
		async open(name) {
			let store = stores.get(name);
			if (!store) stores.set(name, (store = new Map()));
			const opened: OfflineCache = {
				async match(request, options) {
					const key = keyOf(request);
					const hit = options?.ignoreSearch
						? [...store.entries()].find(([stored]) => keyOf(stored).path === key.path)?.[1]
						: store.get(key.full);
					return hit === undefined ? undefined : new Response(hit);
				},
				async put(request, response) {
					store.set(keyOf(request).full, await response.text());
				}
			};
			return opened;
		},
		async keys() {
			return [...stores.keys()];
		},
		async delete(name) {
			return stores.delete(name);
		}
	};
	return { caches, stores };
}

/** A network that answers from `site`, or is down. */
function network(site: Record<string, string> | 'down') {
	const asked: { path: string; cache: RequestCache | undefined }[] = [];
	const fetcher: Fetcher = async (request, init) => {
		const url = new URL(typeof request === 'string' ? request : request.url, ORIGIN);
		asked.push({ path: url.pathname + url.search, cache: init?.cache });
		if (site === 'down') throw new TypeError('Failed to fetch');
		const body = site[url.pathname];
		return body === undefined ? new Response('missing', { status: 404 }) : new Response(body);
	};
	return { fetcher, asked };
}

const request = (path: string, mode: RequestMode | 'navigate' = 'same-origin') =>
	({ url: ORIGIN + path, method: 'GET', mode }) as unknown as Request;

describe('which requests the worker answers', () => {
	const kept = new Set(['/', '/app', '/manifest.webmanifest', '/_app/env.js']);
	it.each([
		{ name: 'a hashed build file', url: `${ORIGIN}/_app/immutable/entry/start.abc.js`, route: 'cache-first' },
		{ name: 'a page of the build', url: `${ORIGIN}/app`, route: 'network-first' },
		{ name: 'an unhashed build file', url: `${ORIGIN}/_app/env.js`, route: 'network-first' },
		{ name: 'a navigation to a page the build lacks', url: `${ORIGIN}/app/somewhere?x=1`, mode: 'navigate', route: 'network-first' },
		{ name: 'a file the build lacks', url: `${ORIGIN}/unknown.png`, route: 'pass' },
		{ name: 'the release manifest', url: `${ORIGIN}/downloads/latest.json`, route: 'pass' },
		{ name: 'a release file, even by navigation', url: `${ORIGIN}/downloads/latest/linux`, mode: 'navigate', route: 'pass' },
		{ name: 'the contact endpoint', url: `${ORIGIN}/api/contact`, route: 'pass' },
		{ name: 'another origin (search frames, challenge)', url: 'https://cards.example/search', mode: 'navigate', route: 'pass' },
		{ name: 'a POST', url: `${ORIGIN}/app`, method: 'POST', route: 'pass' },
		{ name: 'an address that does not parse', url: 'http://[', route: 'pass' }
	])('$name → $route', ({ url, mode = 'same-origin', method = 'GET', route }) => {
		expect(routeRequest({ url, mode, method }, ORIGIN, kept)).toBe(route);
	});
});

describe('filling and replacing the build cache', () => {
	it('keeps every build file, the settings, static file and page once, and the fallback page', () => {
		expect(
			precachePaths({ build: ['/_app/immutable/a.js', '/_app/immutable/b.css'], files: ['/icons/icon-192.png', '/_app/env.js'], prerendered: ['/', '/app', '/download'] })
		).toEqual(['/_app/immutable/a.js', '/_app/immutable/b.css', '/_app/env.js', '/icons/icon-192.png', '/', '/app', '/download', '/404.html']);
	});

	it('stores each file fetched past the HTTP cache, under the build version', async () => {
		const { caches, stores } = memoryCaches();
		const { fetcher, asked } = network({ '/': 'entry', '/app': 'app page' });
		await precache(caches, fetcher, '42', ['/', '/app']);
		expect(asked.every((each) => each.cache === 'reload')).toBe(true);
		expect(Object.fromEntries(stores.get(offlineCacheName('42')) ?? [])).toEqual({ '/': 'entry', '/app': 'app page' });
	});

	it('fails the install when a file cannot be had', async () => {
		const { caches } = memoryCaches();
		await expect(precache(caches, network({ '/': 'entry' }).fetcher, '42', ['/', '/app'])).rejects.toThrow('/app: status 404');
		await expect(precache(caches, network('down').fetcher, '42', ['/'])).rejects.toThrow();
	});

	it('drops the caches of other builds and leaves foreign caches alone', async () => {
		const { caches, stores } = memoryCaches({
			[offlineCacheName('41')]: {},
			[offlineCacheName('42')]: {},
			'someone-else': {}
		});
		await dropOtherVersions(caches, '42');
		expect([...stores.keys()]).toEqual([offlineCacheName('42'), 'someone-else']);
	});
});

describe('answering a request', () => {
	const cached = {
		[offlineCacheName('42')]: {
			'/404.html': 'fallback 42',
			'/app': 'app 42',
			'/_app/immutable/a.js': 'a 42'
		}
	};

	interface AnswerCase {
		name: string;
		path: string;
		mode?: 'navigate';
		route: 'cache-first' | 'network-first';
		net: Record<string, string> | 'down';
		body: string;
		asked: number;
	}

	it.each<AnswerCase>([
		{ name: 'hashed file from the cache, online', path: '/_app/immutable/a.js', route: 'cache-first', net: { '/_app/immutable/a.js': 'a net' }, body: 'a 42', asked: 0 },
		{ name: 'hashed file from the cache, offline', path: '/_app/immutable/a.js', route: 'cache-first', net: 'down', body: 'a 42', asked: 0 },
		{ name: 'hashed file of another build from the network', path: '/_app/immutable/b.js', route: 'cache-first', net: { '/_app/immutable/b.js': 'b net' }, body: 'b net', asked: 1 },
		{ name: 'page from the network when online', path: '/app?page=timer', route: 'network-first', net: { '/app': 'app net' }, body: 'app net', asked: 1 },
		{ name: 'page from the cache when offline, whatever its query', path: '/app?page=timer', route: 'network-first', net: 'down', body: 'app 42', asked: 1 },
		{ name: 'unknown page offline: the fallback page', path: '/elsewhere', mode: 'navigate', route: 'network-first', net: 'down', body: 'fallback 42', asked: 1 }
	])('$name', async ({ path, mode, route, net, body, asked }) => {
		const { caches, stores } = memoryCaches(cached);
		const server = network(net);
		const answer = await respond(request(path, mode), route, caches, server.fetcher, '42');
		expect(await answer.text()).toBe(body);
		expect(server.asked).toHaveLength(asked);
		// Answers never go into the cache: it holds its own build only.
		expect(stores.get(offlineCacheName('42'))?.size).toBe(3);
	});

	it('fails as the network did when the cache has no copy', async () => {
		const { caches } = memoryCaches(cached);
		await expect(respond(request('/manifest.webmanifest'), 'network-first', caches, network('down').fetcher, '42')).rejects.toThrow(
			'Failed to fetch'
		);
	});

	it('uses only its own build cache', async () => {
		const { caches } = memoryCaches({ [offlineCacheName('41')]: { '/app': 'app 41' } });
		await expect(respond(request('/app', 'navigate'), 'network-first', caches, network('down').fetcher, '42')).rejects.toThrow();
	});
});

describe('take-over message', () => {
	it.each([
		{ data: { type: 'SKIP_WAITING' }, wanted: true },
		{ data: { type: 'SHOW' }, wanted: false },
		{ data: 'SKIP_WAITING', wanted: false },
		{ data: null, wanted: false }
	])('$data → $wanted', ({ data, wanted }) => {
		expect(isTakeOverMessage(data)).toBe(wanted);
	});
});
