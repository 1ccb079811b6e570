/** How the download pages show a file's size and a release's date. */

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
