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
