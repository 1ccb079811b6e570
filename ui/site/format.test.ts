import { describe, expect, it } from 'vitest';
import { formatFileSize, formatReleaseDate, releaseLine } from './format';

describe('file size', () => {
	it.each([
		{ bytes: 25_800_000, text: '24.6 MB' },
		{ bytes: 1024 * 1024, text: '1.0 MB' },
		{ bytes: 1024 * 1024 - 1, text: '1024 KB' },
		{ bytes: 300_000, text: '293 KB' },
		{ bytes: 100, text: '1 KB' },
		{ bytes: 1, text: '1 KB' },
		{ bytes: 0, text: '' },
		{ bytes: -5, text: '' },
		{ bytes: Number.NaN, text: '' },
		{ bytes: undefined, text: '' },
		{ bytes: null, text: '' }
	])('$bytes bytes → "$text"', ({ bytes, text }) => {
		expect(formatFileSize(bytes)).toBe(text);
	});
});

describe('release date', () => {
	// The date is the local calendar date: each case names a moment and its local reading.
	const local = (text: string) => {
		const date = new Date(text);
		return `${date.getFullYear()}年${date.getMonth() + 1}月${date.getDate()}日`;
	};

	it.each([
		{ text: '2026-09-05T12:00:00', shown: '2026年9月5日' },
		{ text: '2026-12-31T00:00:00', shown: '2026年12月31日' },
		{ text: '2027-01-01', shown: local('2027-01-01') },
		{ text: '2026-09-05T23:30:00Z', shown: local('2026-09-05T23:30:00Z') },
		{ text: '', shown: '' },
		{ text: '   ', shown: '' },
		{ text: 'soon', shown: '' },
		{ text: '2026-13-45', shown: '' },
		{ text: undefined, shown: '' }
	])('"$text" → "$shown"', ({ text, shown }) => {
		expect(formatReleaseDate(text)).toBe(shown);
	});
});

describe('the newest release line', () => {
	const manifest = (publishedAt: string | null) => ({ version: '1.4.0', publishedAt, files: {} }) as never;
	it.each([
		{ name: 'while asking', release: { done: false } as const, line: '最新バージョンを確認中…' },
		{ name: 'with no release', release: { done: true, manifest: null } as const, line: '最新バージョン: 不明（まもなく最初のリリースを公開します）' },
		{ name: 'with a dated release', release: { done: true, manifest: manifest('2026-09-05T12:00:00') }, line: '最新バージョン v1.4.0 ・ 更新日 2026年9月5日' },
		{ name: 'with an undated release', release: { done: true, manifest: manifest(null) }, line: '最新バージョン v1.4.0' }
	])('$name', ({ release, line }) => {
		expect(releaseLine(release)).toBe(line);
	});
});
