/**
 * The mobile app's update check on Android: it only compares versions against the web release
 * manifest, at most once a day unless forced, and sends the user to the download page.
 */
import type { Clock } from '$lib/clock';
import { deviceKind, isMobileShell } from '$lib/platform';
import { openExternal } from '$lib/share/open-external';
import { settings } from '$lib/settings';
import { SITE_PATHS, absoluteSiteUrl, clearReleaseCache, fetchLatestRelease } from '$lib/product-site';
import { pageStore, readStoredJson, writeStored, type KeyValueStore } from '$lib/storage';
import { isNewerVersion } from './compare';

export const UPDATE_CHECK_KEY = 'quillet:update-check';
export const CHECK_INTERVAL_MS = 24 * 60 * 60 * 1000;

export interface UpdateCheckRecord {
	checkedAt: number;
	version: string | null;
}

export type AndroidCheckResult =
	| { status: 'unsupported' }
	| { status: 'available'; version: string }
	| { status: 'up-to-date' }
	| { status: 'error' };

export interface AndroidCheckDeps {
	android: boolean;
	store: KeyValueStore | null;
	clock: Pick<Clock, 'now'>;
	/** The offered version from the web release manifest, or null when there is none. */
	fetchVersion: (force: boolean) => Promise<string | null>;
}

export function readCheckRecord(store: KeyValueStore | null): UpdateCheckRecord | null {
	const value = readStoredJson(UPDATE_CHECK_KEY, store);
	if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
	const record = value as { checkedAt?: unknown; version?: unknown };
	if (typeof record.checkedAt !== 'number' || !Number.isFinite(record.checkedAt)) return null;
	return { checkedAt: record.checkedAt, version: typeof record.version === 'string' ? record.version : null };
}

async function fetchManifestVersion(force: boolean): Promise<string | null> {
	if (force) clearReleaseCache();
	const manifest = await fetchLatestRelease(absoluteSiteUrl(SITE_PATHS.latestRelease));
	return manifest?.version ?? null;
}

function defaultDeps(): AndroidCheckDeps {
	return {
		android: isMobileShell() && deviceKind() === 'android',
		store: pageStore(),
		clock: { now: () => Date.now() },
		fetchVersion: fetchManifestVersion
	};
}

const compared = (offered: string | null, current: string): AndroidCheckResult =>
	offered !== null && isNewerVersion(offered, current)
		? { status: 'available', version: offered }
		: { status: 'up-to-date' };

export async function checkAndroidUpdate(
	{ force = false, currentVersion }: { force?: boolean; currentVersion?: string } = {},
	deps: AndroidCheckDeps = defaultDeps()
): Promise<AndroidCheckResult> {
	if (!deps.android) return { status: 'unsupported' };
	const current = currentVersion ?? settings.version;
	const record = readCheckRecord(deps.store);
	if (record && !force && deps.clock.now() - record.checkedAt < CHECK_INTERVAL_MS) {
		return compared(record.version, current);
	}
	let offered: string | null = null;
	try {
		offered = await deps.fetchVersion(force);
	} catch {
		offered = null;
	}
	if (offered) {
		const fresh: UpdateCheckRecord = { checkedAt: deps.clock.now(), version: offered };
		writeStored(UPDATE_CHECK_KEY, JSON.stringify(fresh), deps.store);
		return compared(offered, current);
	}
	if (force) return { status: 'error' };
	return record ? compared(record.version, current) : { status: 'up-to-date' };
}

export function openAndroidDownload(open: (url: string) => Promise<void> = openExternal): Promise<void> {
	return open(absoluteSiteUrl(SITE_PATHS.androidDownloadPage));
}
