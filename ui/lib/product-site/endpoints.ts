/**
 * Every address of the product web site that the program uses, in one place. The desktop
 * program and the mobile app always use absolute addresses on the site's origin (their own
 * pages live on another origin); the web edition is served by the site itself and uses paths
 * relative to its own origin.
 */
import { isNativeApp } from '$lib/platform';
import { settings } from '$lib/settings';

export const SITE_PATHS = {
	contact: '/api/contact',
	latestRelease: '/downloads/latest.json',
	latestDownload: {
		android: '/downloads/latest/android',
		macos: '/downloads/latest/macos',
		windows: '/downloads/latest/windows',
		linux: '/downloads/latest/linux'
	},
	downloadPage: '/download',
	androidDownloadPage: '/download/android'
} as const;

export interface SiteAddressing {
	/** True in a native host, where pages are not served by the site. */
	native: boolean;
	/** The site's origin, without a trailing slash. */
	origin: string;
}

function currentAddressing(): SiteAddressing {
	return { native: isNativeApp(), origin: settings.productSiteOrigin };
}

/** The address of a site path as this host must use it. */
export function siteUrl(path: string, addressing: SiteAddressing = currentAddressing()): string {
	if (!path.startsWith('/')) throw new Error(`site path must start with "/": ${path}`);
	if (!addressing.native) return path;
	return addressing.origin.replace(/\/+$/, '') + path;
}

/** The absolute address of a site path, whatever the host (for pages opened elsewhere). */
export function absoluteSiteUrl(path: string, origin: string = settings.productSiteOrigin): string {
	return siteUrl(path, { native: true, origin });
}

export const contactEndpoint = (addressing?: SiteAddressing) =>
	siteUrl(SITE_PATHS.contact, addressing);
