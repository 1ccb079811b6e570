/** How the download pages show a file's size, a release's date and the newest release. */
import type { ReleaseLookup } from '$lib/product-site';

/** "24.6 MB" from a megabyte up, else whole kilobytes (at least 1); empty for nothing. */
export function formatFileSize(bytes: number | null | undefined): string {
	if (typeof bytes !== 'number' || !(bytes > 0)) return '';
	const megabytes = bytes / 1024 / 1024;
	if (megabytes >= 1) return `${megabytes.toFixed(1)} MB`;
	return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

/** The local calendar date, as in 2026年9月5日; empty for no date or an unreadable one. */
export function formatReleaseDate(text: string | null | undefined): string {
	if (typeof text !== 'string' || text.trim() === '') return '';
	const date = new Date(text);
	if (Number.isNaN(date.getTime())) return '';
	return `${date.getFullYear()}年${date.getMonth() + 1}月${date.getDate()}日`;
}

/** The download page's line about the newest release, while asking and once answered. */
export function releaseLine(release: ReleaseLookup): string {
	if (!release.done) return '最新バージョンを確認中…';
	if (!release.manifest) return '最新バージョン: 不明（まもなく最初のリリースを公開します）';
	const date = formatReleaseDate(release.manifest.publishedAt);
	return `最新バージョン v${release.manifest.version}${date ? ` ・ 更新日 ${date}` : ''}`;
}
