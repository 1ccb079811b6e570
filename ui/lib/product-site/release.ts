/**
 * The web release manifest: the small JSON file on the product web site that names the newest
 * file of each platform. One reader serves the download pages and the Android update check; it
 * remembers each address's result for the page's life, so callers share one request.
 */
import { isObject } from '$lib/guards';
import { SITE_PATHS, siteUrl } from './endpoints';

export type ReleasePlatform = 'android' | 'macos' | 'windows' | 'linux';

export const RELEASE_PLATFORMS: readonly ReleasePlatform[] = ['android', 'macos', 'windows', 'linux'];

export interface ReleaseFile {
	name: string;
	url: string;
	/** Bytes; 0 when the manifest gives no usable number. */
	size: number;
	/** Hexadecimal SHA-256; empty when the manifest gives none. */
	sha256: string;
}

export interface ReleaseManifest {
	version: string;
	tag: string;
	/** Date-time text; empty when absent. */
	publishedAt: string;
	files: Partial<Record<ReleasePlatform, ReleaseFile>>;
}

export const MANIFEST_TIMEOUT_MS = 5000;

/** Names shown while the manifest has no entry for a platform. */
export const DEFAULT_FILE_NAMES: Readonly<Record<ReleasePlatform, string>> = {
	android: 'Quillet-x.y.z-android.apk',
	macos: 'Quillet_x.y.z_universal.dmg',
	windows: 'Quillet_x.y.z_x64_setup.exe',
	linux: 'quillet_x.y.z_amd64.deb'
};

function readFile(value: unknown): ReleaseFile | undefined {
	if (!isObject(value)) return undefined;
	const { name, url, size, sha256 } = value;
	if (typeof name !== 'string' || typeof url !== 'string') return undefined;
	return {
		name,
		url,
		size: typeof size === 'number' && Number.isFinite(size) ? size : 0,
		sha256: typeof sha256 === 'string' ? sha256 : ''
	};
}

/** The manifest as the pages use it, or none when it lacks a version. */
export function readManifest(value: unknown): ReleaseManifest | null {
	if (!isObject(value)) return null;
	const { version, tag, publishedAt, files } = value;
	if (typeof version !== 'string' || version === '') return null;
	const read: ReleaseManifest['files'] = {};
	if (isObject(files)) {
		for (const platform of RELEASE_PLATFORMS) {
			const file = readFile(files[platform]);
			if (file) read[platform] = file;
		}
	}
	return {
		version,
		tag: typeof tag === 'string' ? tag : `v${version}`,
		publishedAt: typeof publishedAt === 'string' ? publishedAt : '',
		files: read
	};
}

export interface ReleaseFetchDeps {
	fetch: typeof fetch;
	/** Arms the time limit; returns its cancel. */
	after(ms: number, run: () => void): () => void;
}

const pageDeps: ReleaseFetchDeps = {
	fetch: (...args) => globalThis.fetch(...args),
	after(ms, run) {
		const id = setTimeout(run, ms);
		return () => clearTimeout(id);
	}
};

const remembered = new Map<string, Promise<ReleaseManifest | null>>();

async function download(address: string, deps: ReleaseFetchDeps): Promise<ReleaseManifest | null> {
	const abort = new AbortController();
	const cancel = deps.after(MANIFEST_TIMEOUT_MS, () => abort.abort());
	try {
		// "no-cache" revalidates with the server: a new release shows up at once.
		const response = await deps.fetch(address, { cache: 'no-cache', signal: abort.signal });
		if (!response.ok) return null;
		return readManifest(await response.json());
	} catch {
		return null;
	} finally {
		cancel();
	}
}

/** The newest release, or none when the manifest cannot be had or read. Never rejects. */
export function fetchLatestRelease(
	address: string = siteUrl(SITE_PATHS.latestRelease),
	deps: ReleaseFetchDeps = pageDeps
): Promise<ReleaseManifest | null> {
	let result = remembered.get(address);
	if (!result) {
		result = download(address, deps);
		remembered.set(address, result);
	}
	return result;
}

/** The release as a page knows it: still asked for, or answered (none included). */
export type ReleaseLookup = { done: false } | { done: true; manifest: ReleaseManifest | null };

/**
 * Asks for the newest release and hands the answer to `onRelease`, unless the returned stop was
 * called first (the visitor left the page).
 */
export function followLatestRelease(
	onRelease: (manifest: ReleaseManifest | null) => void,
	fetchRelease: () => Promise<ReleaseManifest | null> = () => fetchLatestRelease()
): () => void {
	let left = false;
	void fetchRelease().then((manifest) => {
		if (!left) onRelease(manifest);
	});
	return () => {
		left = true;
	};
}

/** Forgets every remembered result; the next call asks the server again. */
export function clearReleaseCache(): void {
	remembered.clear();
}

/** The address of the platform's newest file: the manifest's entry, else the stable link. */
export function fileUrlFor(manifest: ReleaseManifest | null, platform: ReleasePlatform): string {
	return manifest?.files[platform]?.url ?? siteUrl(SITE_PATHS.latestDownload[platform]);
}

/** The name of the platform's newest file: the manifest's entry, else the default name. */
export function fileNameFor(manifest: ReleaseManifest | null, platform: ReleasePlatform): string {
	return manifest?.files[platform]?.name ?? DEFAULT_FILE_NAMES[platform];
}
