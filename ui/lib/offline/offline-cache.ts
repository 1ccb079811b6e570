/**
 * The web worker's offline copy of one build. Each build keeps its files in a cache of its own,
 * filled once when its worker installs and never written afterwards, so a page load served from
 * it sees one build only. Hashed files under "/_app/immutable/" never change and come from the
 * cache first; everything else of the build comes from the network first and from the cache when
 * the network fails. Requests that are not the build's (other origins, the release manifest and
 * files, the contact endpoint) pass the worker by.
 */

const CACHE_PREFIX = 'quillet-offline-';
const IMMUTABLE_PREFIX = '/_app/immutable/';
/** Paths of live data on the site: never kept, never answered from a copy. */
const LIVE_PREFIXES = ['/downloads/', '/api/'];
/** Answers navigations to pages the build does not have: the router shows its error page there. */
export const FALLBACK_PAGE = '/404.html';
/** The public build settings, which every page loads and the build's file list leaves out. */
const SETTINGS_FILE = '/_app/env.js';

export const offlineCacheName = (version: string) => CACHE_PREFIX + version;

/** Every path the build's cache holds: the build's files and settings, the static files and the pages. */
export function precachePaths(lists: { build: readonly string[]; files: readonly string[]; prerendered: readonly string[] }): string[] {
	return [...new Set([...lists.build, SETTINGS_FILE, ...lists.files, ...lists.prerendered, FALLBACK_PAGE])];
}

export type RequestRoute = 'cache-first' | 'network-first' | 'pass';

export interface RoutedRequest {
	readonly url: string;
	readonly method: string;
	readonly mode: string;
}

/** How the worker answers a request. */
export function routeRequest(request: RoutedRequest, origin: string, cached: ReadonlySet<string>): RequestRoute {
	if (request.method !== 'GET') return 'pass';
	let url: URL;
	try {
		url = new URL(request.url);
	} catch {
		return 'pass';
	}
	if (url.origin !== origin) return 'pass';
	if (LIVE_PREFIXES.some((prefix) => url.pathname.startsWith(prefix))) return 'pass';
	if (url.pathname.startsWith(IMMUTABLE_PREFIX)) return 'cache-first';
	if (request.mode === 'navigate' || cached.has(url.pathname)) return 'network-first';
	return 'pass';
}

export interface OfflineCache {
	match(request: Request | string, options?: { ignoreSearch?: boolean }): Promise<Response | undefined>;
	put(request: string, response: Response): Promise<void>;
}

export interface OfflineCaches {
	open(name: string): Promise<OfflineCache>;
	keys(): Promise<string[]>;
	delete(name: string): Promise<boolean>;
}

export type Fetcher = (request: Request | string, init?: RequestInit) => Promise<Response>;

/**
 * A response the cache can hand to a navigation: one that came through a redirect may not answer
 * a navigation, so its body is kept under a fresh response.
 */
async function storable(response: Response): Promise<Response> {
	if (!response.redirected) return response;
	return new Response(await response.blob(), { status: response.status, statusText: response.statusText, headers: response.headers });
}

/** Fills the build's cache; fails when any file cannot be had, so the install is tried again later. */
export async function precache(caches: OfflineCaches, fetcher: Fetcher, version: string, paths: readonly string[]): Promise<void> {
	const cache = await caches.open(offlineCacheName(version));
	await Promise.all(
		paths.map(async (path) => {
			// "reload" skips the HTTP cache, which may still hold a file of an older build.
			const response = await fetcher(path, { cache: 'reload' });
			if (!response.ok) throw new Error(`${path}: status ${response.status}`);
			await cache.put(path, await storable(response));
		})
	);
}

/** Removes the caches of every other build. */
export async function dropOtherVersions(caches: OfflineCaches, version: string): Promise<void> {
	const keep = offlineCacheName(version);
	const names = await caches.keys();
	await Promise.all(names.filter((name) => name.startsWith(CACHE_PREFIX) && name !== keep).map((name) => caches.delete(name)));
}

/** The answer to a request the worker handles (its route is not "pass"). */
export async function respond(
	request: Request,
	route: Exclude<RequestRoute, 'pass'>,
	caches: OfflineCaches,
	fetcher: Fetcher,
	version: string
): Promise<Response> {
	const cache = await caches.open(offlineCacheName(version));
	if (route === 'cache-first') {
		// A hashed file this build lacks belongs to another build: the network has it, never the cache.
		return (await cache.match(request)) ?? fetcher(request);
	}
	try {
		return await fetcher(request);
	} catch (error) {
		const copy =
			(await cache.match(request, { ignoreSearch: true })) ??
			(request.mode === 'navigate' ? await cache.match(FALLBACK_PAGE) : undefined);
		if (copy) return copy;
		throw error;
	}
}

/** The page's request that a waiting worker take over now. */
export const TAKE_OVER_MESSAGE = { type: 'SKIP_WAITING' } as const;

export function isTakeOverMessage(data: unknown): boolean {
	return typeof data === 'object' && data !== null && (data as { type?: unknown }).type === TAKE_OVER_MESSAGE.type;
}
