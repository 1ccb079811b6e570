import { render } from 'svelte/server';
import { afterEach, describe, expect, it, vi } from 'vitest';
import SharePanel from './SharePanel.svelte';

afterEach(() => {
	vi.unstubAllGlobals();
});

const SERVICES = ['Discordで共有', 'LINEで共有', 'WhatsAppで共有', 'Messengerで共有'];
const desktop = { __QUILLET__: { invoke: async () => null } };
const mobile = { QuilletMobile: { isNativeApp: () => true, getPlatform: () => 'android' } };
const webShare = { share: async () => {} };

function buttonLabels(html: string): string[] {
	return [...html.matchAll(/<button[^>]*aria-label="([^"]*)"/g)].map((match) => match[1] ?? '');
}

describe('SharePanel', () => {
	it.each([
		{ name: 'the desktop program without Web Share', host: desktop, navigator: {}, labels: [...SERVICES, 'クリップボードにコピー'] },
		{ name: 'the desktop program with Web Share', host: desktop, navigator: webShare, labels: [...SERVICES, '共有', 'クリップボードにコピー'] },
		{ name: 'a plain browser', host: {}, navigator: {}, labels: [...SERVICES, 'クリップボードにコピー'] },
		{ name: 'the mobile app', host: mobile, navigator: {}, labels: ['共有', 'クリップボードにコピー'] }
	])('shows the buttons for $name, in order', ({ host, navigator, labels }) => {
		vi.stubGlobal('window', host);
		vi.stubGlobal('navigator', navigator);
		const { body } = render(SharePanel, { props: { text: '共有するテキスト' } });
		expect(buttonLabels(body)).toEqual(labels);
		expect(body).not.toMatch(/\sstyle="/);
	});
});
