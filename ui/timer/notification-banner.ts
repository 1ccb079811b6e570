/**
 * The prompt that offers to switch notifications on. Closing it hides it until the program is
 * started again, so the flag lives in the run's session storage.
 */
import type { PermissionState } from './permission';

export const BANNER_DISMISSED_KEY = 'notif-banner-dismissed';

export interface BannerStore {
	getItem(key: string): string | null;
	setItem(key: string, value: string): void;
}

function sessionStore(): BannerStore | null {
	try {
		return typeof sessionStorage === 'undefined' ? null : sessionStorage;
	} catch {
		return null;
	}
}

export function bannerDismissed(store: BannerStore | null = sessionStore()): boolean {
	try {
		return store?.getItem(BANNER_DISMISSED_KEY) === '1';
	} catch {
		return false;
	}
}

export function dismissBanner(store: BannerStore | null = sessionStore()): void {
	try {
		store?.setItem(BANNER_DISMISSED_KEY, '1');
	} catch {
		// Without the store the banner stays closed for as long as this page lives.
	}
}

export function bannerShown(permission: PermissionState, enabled: boolean, dismissed: boolean): boolean {
	return permission === 'default' && enabled && !dismissed;
}
