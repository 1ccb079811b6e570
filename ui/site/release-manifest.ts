/**
 * The web release manifest ("/downloads/latest.json"): the newest Android, macOS and Windows
 * files. Read once per address and page load, with a time limit; every failure reads as none.
 */
import { SITE_PATHS, siteUrl } from './endpoints';

export type ReleasePlatform = 'android' | 'macos' | 'windows';

export interface ReleaseFile {
	name: string;
	url: string;
	size: number;
	sha256: string;
}

export interface LatestRelease {
	version: string;
	tag: string;
	publishedAt: string;
	files: Partial<Record<ReleasePlatform, ReleaseFile>>;
}

const PLATFORMS: readonly ReleasePlatform[] = ['android', 'macos', 'windows'];
export const RELEASE_FETCH_TIMEOUT_MS = 5000;

const isRecord = (value: unknown): value is Record<string, unknown> =>
	typeof value === 'object' && value !== null && !Array.isArray(value);

function readFile(value: unknown): ReleaseFile | null {
	if (!isRecord(value) || typeof value.name !== 'string' || typeof value.url !== 'string') return null;
	return {
		name: value.name,
		url: value.url,
		size: typeof value.size === 'number' && Number.isFinite(value.size) ? value.size : 0,
		sha256: typeof value.sha256 === 'string' ? value.sha256 : ''
	};
}

/** Reads a manifest body by its rules; null when it has no usable version. */
export function readLatestRelease(body: unknown): LatestRelease | null {
	if (!isRecord(body) || typeof body.version !== 'string' || body.version === '') return null;
	const files: LatestRelease['files'] = {};
	if (isRecord(body.files)) {
		for (const platform of PLATFORMS) {
			const file = readFile(body.files[platform]);
			if (file) files[platform] = file;
		}
	}
	return {
		version: body.version,
		tag: typeof body.tag === 'string' ? body.tag : `v${body.version}`,
		publishedAt: typeof body.publishedAt === 'string' ? body.publishedAt : '',
		files
	};
}

type Fetch = typeof fetch;
const remembered = new Map<string, Promise<LatestRelease | null>>();

async function fetchOnce(address: string, fetcher: Fetch): Promise<LatestRelease | null> {
	const abort = new AbortController();
	const timer = setTimeout(() => abort.abort(), RELEASE_FETCH_TIMEOUT_MS);
	try {
		const response = await fetcher(address, { cache: 'no-cache', signal: abort.signal });
		if (!response.ok) return null;
		return readLatestRelease(await response.json());
	} catch {
		return null;
	} finally {
		clearTimeout(timer);
	}
}

/** The manifest at `address`; callers at the same time share one request. */
export function fetchLatestRelease(
	address: string = siteUrl(SITE_PATHS.latestRelease),
	fetcher: Fetch = (...args) => fetch(...args)
): Promise<LatestRelease | null> {
	let result = remembered.get(address);
	if (!result) {
		result = fetchOnce(address, fetcher);
		remembered.set(address, result);
	}
	return result;
}

/** Forgets every remembered result, so that the next call fetches again. */
export function clearReleaseCache(): void {
	remembered.clear();
}
