import { deviceKind, isDesktopShell, isMobileShell } from '$lib/platform';

export type UpdateKind = 'desktop' | 'android';

/** Which update flow this host has: the desktop program's, the Android app's, or none. */
export function updateKind(): UpdateKind | null {
	if (isDesktopShell()) return 'desktop';
	if (isMobileShell() && deviceKind() === 'android') return 'android';
	return null;
}
