import { JSDOM } from 'jsdom';
import { describe, expect, it, vi } from 'vitest';
import { FakeClock } from '$lib/testing/fakes';
import { openingPageHtml } from './opening-page';
import { createShareTargets, type ShareTarget } from './targets';

const [, line] = createShareTargets({
	discord: 'https://discord.example',
	line: 'https://line.example',
	whatsapp: 'https://whatsapp.example',
	messenger: 'https://messenger.example'
}) as [ShareTarget, ShareTarget];

const TEXT = '開始 10:00\n卓 #1 & #2';
const APP = line.appAddress(TEXT);
const WEB = line.webAddress(TEXT);

type Listener = () => void;

/**
 * Parses the page and runs its script against a stand-in window, so that navigation, focus and
 * time can be watched and driven.
 */
function openPage() {
	const html = openingPageHtml(line, APP, WEB);
	const { document } = new JSDOM(html).window;
	const clock = new FakeClock();
	const listeners = new Map<string, Listener[]>();
	const listen = (type: string, listener: Listener) => listeners.set(type, [...(listeners.get(type) ?? []), listener]);
	const visibility = { hidden: false };
	const pageWindow = { location: { href: 'about:blank' }, close: vi.fn(), addEventListener: listen };
	const pageDocument = {
		getElementById: (id: string) => document.getElementById(id),
		addEventListener: (type: string, listener: Listener) => listen(`document:${type}`, listener),
		get hidden() {
			return visibility.hidden;
		}
	};
	const source = /<script>([\s\S]*)<\/script>/.exec(html)?.[1] ?? '';
	new Function('window', 'document', 'setTimeout', source)(pageWindow, pageDocument, (run: () => void, ms: number) =>
		clock.after(ms, run)
	);
	const fire = (type: string) => listeners.get(type)?.forEach((listener) => listener());
	return {
		document,
		clock,
		location: pageWindow.location,
		close: pageWindow.close,
		status: () => document.getElementById('status')?.textContent,
		spinnerHidden: () => (document.getElementById('spinner') as HTMLElement | null)?.hidden,
		leave(how: 'blur' | 'pagehide' | 'hidden') {
			if (how === 'hidden') {
				visibility.hidden = true;
				fire('document:visibilitychange');
			} else fire(how);
		},
		fire
	};
}

describe('the opening page', () => {
	it('is a Japanese page with the service name, the web link and the first status', () => {
		const { document, status, spinnerHidden } = openPage();
		expect(document.documentElement.lang).toBe('ja');
		expect(document.title).toBe('LINEを開いています...');
		expect(document.querySelector('h1')?.textContent).toBe('LINEを開いています...');
		expect(document.body.textContent).toContain('テキストはクリップボードにコピー済みです');
		const link = document.querySelector('a');
		expect([link?.textContent, link?.getAttribute('href')]).toEqual(['Web版を開く', WEB]);
		expect(document.getElementById('cancel')?.textContent).toBe('キャンセル');
		expect(status()).toBe('アプリを確認中...');
		expect(spinnerHidden()).toBe(false);
	});

	it('tries the app at once and moves to the web front end when the app does not come up', () => {
		const page = openPage();
		expect(page.location.href).toBe(APP);
		page.clock.advance(2499);
		expect(page.status()).toBe('アプリを確認中...');
		page.clock.advance(1);
		expect(page.status()).toBe('アプリが見つかりませんでした。Web版に移動します...');
		expect(page.spinnerHidden()).toBe(true);
		expect(page.location.href).toBe(APP);
		page.clock.advance(1499);
		expect(page.location.href).toBe(APP);
		page.clock.advance(1);
		expect(page.location.href).toBe(WEB);
	});

	it.each([
		{ how: 'blur', at: 1000, status: 'アプリが開きました' },
		{ how: 'pagehide', at: 1000, status: 'アプリを確認中...' },
		{ how: 'hidden', at: 1000, status: 'アプリを確認中...' },
		{ how: 'blur', at: 3000, status: 'アプリが開きました' },
		{ how: 'hidden', at: 3000, status: 'アプリが見つかりませんでした。Web版に移動します...' }
	] as const)('stays when the page loses the user by $how after $at ms', ({ how, at, status }) => {
		const page = openPage();
		page.clock.advance(at);
		page.leave(how);
		page.clock.advance(10_000);
		expect(page.location.href).toBe(APP);
		expect(page.status()).toBe(status);
	});

	it('still moves on when the document reports itself visible', () => {
		const page = openPage();
		page.fire('document:visibilitychange');
		page.clock.advance(4000);
		expect(page.location.href).toBe(WEB);
	});

	it('closes its window on キャンセル', () => {
		const page = openPage();
		page.document.getElementById('cancel')?.dispatchEvent(new page.document.defaultView!.Event('click'));
		expect(page.close).toHaveBeenCalledOnce();
	});
});
