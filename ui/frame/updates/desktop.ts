/**
 * The desktop update check as the settings page uses it. The desktop path stays off until the
 * build supplies the updater's public key; while the key is the placeholder, a check answers
 * "unsupported" without contacting anything.
 */
import { createProgressChannel, invokeNative, isDesktopShell } from '$lib/platform';

const KEY_PLACEHOLDER_PREFIX = 'QUILLET-UPDATER-KEY-PLACEHOLDER';
/** Replaced by the updater's public key in builds that ship self-update. */
const UPDATER_PUBLIC_KEY: string = `${KEY_PLACEHOLDER_PREFIX}: no key in this build`;

export type UpdateKind = 'desktop' | 'android';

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

/**
 * Which update flow the settings page offers. The Android flow needs the web release manifest
 * reader, which this build does not have yet, so only the desktop kind is offered.
 */
export function settingsUpdateKind(): UpdateKind | null {
	return isDesktopShell() ? 'desktop' : null;
}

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

/** Downloads, installs and restarts; false when nothing was found or anything fails. */
export async function installDesktopUpdate(invoke: Invoke = invokeNative): Promise<boolean> {
	if (!found) return false;
	try {
		const onEvent = createProgressChannel();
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
export function checkResultText(result: DesktopCheckResult): string | null {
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
