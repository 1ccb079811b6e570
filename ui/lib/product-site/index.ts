export {
	SITE_PATHS,
	siteUrl,
	absoluteSiteUrl,
	contactEndpoint,
	type SiteAddressing
} from './endpoints';
export {
	fetchLatestRelease,
	followLatestRelease,
	clearReleaseCache,
	readManifest,
	fileUrlFor,
	fileNameFor,
	type ReleaseLookup,
	type ReleaseManifest,
	type ReleaseFile,
	type ReleasePlatform
} from './release';
