export { UpdateBanner, BANNER_CHECK_DELAY_MS, type BannerDeps } from './banner.svelte';
export { default as UpdateBannerView } from './UpdateBanner.svelte';
export { updateKind, type UpdateKind } from './kind';
export { isNewerVersion } from './compare';
export {
	checkAndroidUpdate,
	openAndroidDownload,
	readCheckRecord,
	UPDATE_CHECK_KEY,
	CHECK_INTERVAL_MS,
	type AndroidCheckResult,
	type UpdateCheckRecord
} from './android';
export {
	desktopUpdatesAvailable,
	checkDesktopUpdate,
	installDesktopUpdate,
	checkResultText,
	progressReader,
	type DesktopCheckResult,
	type DownloadProgress
} from './desktop';

import { systemClock } from '$lib/clock';
import { checkAndroidUpdate, openAndroidDownload } from './android';
import { UpdateBanner } from './banner.svelte';
import { checkDesktopUpdate, desktopUpdatesAvailable, installDesktopUpdate } from './desktop';
import { updateKind } from './kind';

/** The frame's banner, wired to this host's update paths. */
export function frameUpdateBanner(): UpdateBanner {
	return new UpdateBanner({
		clock: systemClock,
		desktopAvailable: desktopUpdatesAvailable(),
		androidApplies: updateKind() === 'android',
		checkDesktop: () => checkDesktopUpdate(),
		checkAndroid: () => checkAndroidUpdate(),
		installDesktop: (onProgress) => installDesktopUpdate(undefined, onProgress),
		openAndroidDownload: () => openAndroidDownload()
	});
}
