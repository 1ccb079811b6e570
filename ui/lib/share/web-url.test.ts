import { describe, expect, it } from 'vitest';
import { absoluteWebUrl, isHttpsUrl } from './web-url';

describe('isHttpsUrl', () => {
	it.each([
		{ text: 'https://example.com/pairings?round=3', https: true },
		{ text: 'HTTPS://Example.COM', https: true },
		{ text: 'https://例え.jp/ペアリング', https: true },
		{ text: '  https://example.com  ', https: true },
		{ text: 'http://example.com', https: false },
		{ text: 'example.com', https: false },
		{ text: 'example.com/https://x', https: false },
		{ text: '//example.com', https: false },
		{ text: '', https: false },
		{ text: 'https://', https: false },
		{ text: 'javascript:alert(1)', https: false },
		{ text: 'ftp://example.com', https: false }
	])('$text → $https', ({ text, https }) => {
		expect(isHttpsUrl(text)).toBe(https);
	});
});

describe('absoluteWebUrl', () => {
	it.each([
		{ text: 'https://example.com', url: 'https://example.com/' },
		{ text: 'http://example.com/a b', url: 'http://example.com/a%20b' },
		{ text: '/download', url: undefined },
		{ text: '#top', url: undefined },
		{ text: 'mailto:judge@example.com', url: undefined },
		{ text: 'discord://-/', url: undefined },
		{ text: '', url: undefined }
	])('$text → $url', ({ text, url }) => {
		expect(absoluteWebUrl(text)).toBe(url);
	});
});
