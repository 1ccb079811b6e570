/**
 * The desktop update path: check, then download, verify, install and restart on the native side.
 * It stays off until the build supplies the updater's public key (the portable edition does; the
 * packaged program, which the package manager updates, does not); while the key is the
 * placeholder, a check answers "unsupported" without contacting anything.
 */
import { createProgressChannel, invokeNative, isDesktopShell } from '$lib/platform';
import { settings } from '$lib/settings';

const KEY_PLACEHOLDER_PREFIX = 'QUILLET-UPDATER-KEY-PLACEHOLDER';
const UPDATER_PUBLIC_KEY: string =
	settings.updaterKey || `${KEY_PLACEHOLDER_PREFIX}: no key in this build`;

export type DesktopCheckResult =
	| { status: 'unsupported' }
	| { status: 'available'; update: { version: string; notes: string; date: string } }
	| { status: 'up-to-date' }
	| { status: 'error'; message: string };

type Invoke = typeof invokeNative;

interface FoundUpdate {
	rid: number;
	version: string;
}

let found: FoundUpdate | null = null;

export function desktopUpdatesAvailable(
	key: string = UPDATER_PUBLIC_KEY,
	desktop: boolean = isDesktopShell()
): boolean {
	return desktop && !key.startsWith(KEY_PLACEHOLDER_PREFIX);
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export async function checkDesktopUpdate(
	available: boolean = desktopUpdatesAvailable(),
	invoke: Invoke = invokeNative
): Promise<DesktopCheckResult> {
	if (!available) return { status: 'unsupported' };
	try {
		const answer = await invoke('plugin:updater|check', {});
		if (answer === null || answer === undefined) {
			found = null;
			return { status: 'up-to-date' };
		}
		const release = answer as { rid?: unknown; version?: unknown; body?: unknown; date?: unknown };
		if (typeof release.rid !== 'number' || typeof release.version !== 'string') {
			throw new Error('the update check answered something unexpected');
		}
		found = { rid: release.rid, version: release.version };
		return {
			status: 'available',
			update: {
				version: release.version,
				notes: typeof release.body === 'string' ? release.body : '',
				date: typeof release.date === 'string' ? release.date : ''
			}
		};
	} catch (error) {
		return { status: 'error', message: errorText(error) };
	}
}

/** How far a download has come; `total` is null when the server announced no length. */
export interface DownloadProgress {
	received: number;
	total: number | null;
}

/** Adds up the updater's progress events. */
export function progressReader(report: (progress: DownloadProgress) => void): (message: unknown) => void {
	const progress: DownloadProgress = { received: 0, total: null };
	return (message) => {
		const event = message as { event?: unknown; data?: { contentLength?: unknown; chunkLength?: unknown } };
		if (event?.event === 'Started') {
			const total = event.data?.contentLength;
			progress.total = typeof total === 'number' && total > 0 ? total : null;
		} else if (event?.event === 'Progress' && typeof event.data?.chunkLength === 'number') {
			progress.received += event.data.chunkLength;
		} else {
			return;
		}
		report({ ...progress });
	};
}

/**
 * Downloads, installs and restarts; false when nothing was found or anything fails.
 * `onProgress` hears how far the download has come.
 */
export async function installDesktopUpdate(
	invoke: Invoke = invokeNative,
	onProgress?: (progress: DownloadProgress) => void,
	makeChannel: typeof createProgressChannel = createProgressChannel
): Promise<boolean> {
	if (!found) return false;
	try {
		const onEvent = makeChannel(onProgress ? progressReader(onProgress) : undefined);
		try {
			await invoke('plugin:updater|download_and_install', { onEvent, rid: found.rid });
		} finally {
			onEvent.close();
		}
		await invoke('plugin:process|restart', {});
		return true;
	} catch (error) {
		console.warn('[updater] install failed', error);
		return false;
	}
}

/** The line the settings page shows for a finished check that offers nothing to install. */
export function checkResultText(result: { status: DesktopCheckResult['status'] }): string | null {
	switch (result.status) {
		case 'unsupported':
			return '自動更新はまだ利用できません';
		case 'up-to-date':
			return '最新版を使用中です';
		case 'error':
			return '確認できませんでした';
		case 'available':
			return null;
	}
}
