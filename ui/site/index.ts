export {
	SITE_PATHS,
	siteUrl,
	absoluteSiteUrl,
	contactEndpoint,
	type SiteAddressing
} from './endpoints';
export {
	fetchLatestRelease,
	clearReleaseCache,
	fileUrlFor,
	fileNameFor,
	type ReleaseManifest,
	type ReleaseFile,
	type ReleasePlatform
} from './release';
export { formatFileSize, formatReleaseDate } from './format';
export { default as LandingPage } from './LandingPage.svelte';
export { default as DownloadHub } from './DownloadHub.svelte';
export { default as PlatformDownloadPage } from './PlatformDownloadPage.svelte';
export { default as IosPage } from './IosPage.svelte';
