import { describe, expect, it } from 'vitest';
import type { TimerNotificationOptions } from './notification-options';
import { handleMessage, handleNotificationClick, type WorkerClients, type WorkerWindowClient } from './worker-logic';

const ORIGIN = 'https://quillet.example';

interface Page {
	url: string;
	refuseFocus?: boolean;
	refuseNavigation?: boolean;
}

function standIns(pages: Page[]) {
	const log: string[] = [];
	const windows: WorkerWindowClient[] = pages.map((page) => ({
		url: ORIGIN + page.url,
		async focus() {
			log.push(`focus ${page.url}`);
			if (page.refuseFocus) throw new DOMException('not allowed to focus', 'InvalidAccessError');
		},
		async navigate(url: string) {
			log.push(`navigate ${page.url} -> ${url.replace(ORIGIN, '')}`);
			if (page.refuseNavigation) throw new TypeError('not controlled');
		}
	}));
	const clients: WorkerClients = {
		async matchAll(options) {
			expect(options).toEqual({ type: 'window', includeUncontrolled: true });
			return windows;
		},
		async openWindow(url) {
			log.push(`open ${url.replace(ORIGIN, '')}`);
		}
	};
	let closed = 0;
	const notification = (data: unknown) => ({ data, close: () => void closed++ });
	return { clients, log, notification, closed: () => closed };
}

const OURS = { key: 'メインタイマー', kind: 'expire', url: '/app?page=timer' };

describe('a click on a notification', () => {
	it.each([
		{ name: 'the timer screen already shown: focused, not reloaded', pages: [{ url: '/app?page=timer' }], log: ['focus /app?page=timer'] },
		{
			name: 'another feature of the app: focused and sent to the timer screen',
			pages: [{ url: '/app?page=settings' }],
			log: ['focus /app?page=settings', 'navigate /app?page=settings -> /app?page=timer']
		},
		{
			name: 'an app page is preferred over the first window',
			pages: [{ url: '/download' }, { url: '/app?page=timer' }],
			log: ['focus /app?page=timer']
		},
		{
			name: 'no app page: the first window',
			pages: [{ url: '/download/ios' }, { url: '/' }],
			log: ['focus /download/ios', 'navigate /download/ios -> /app?page=timer']
		},
		{ name: 'no window: a new one at the timer screen', pages: [], log: ['open /app?page=timer'] },
		{
			name: 'focus refused: navigated all the same',
			pages: [{ url: '/app', refuseFocus: true }],
			log: ['focus /app', 'navigate /app -> /app?page=timer']
		},
		{
			name: 'the same path with a fragment still counts as shown',
			pages: [{ url: '/app?page=timer#top' }],
			log: ['focus /app?page=timer#top']
		}
	])('$name', async ({ pages, log }) => {
		const s = standIns(pages);
		await handleNotificationClick(s.notification(OURS), s.clients, ORIGIN);
		expect(s.log).toEqual(log);
		expect(s.closed()).toBe(1);
	});

	it('a failed navigation is ignored', async () => {
		const s = standIns([{ url: '/app?page=match-log', refuseNavigation: true }]);
		await expect(handleNotificationClick(s.notification(OURS), s.clients, ORIGIN)).resolves.toBeUndefined();
	});

	it.each([
		{ name: 'no data', data: undefined, target: '/app?page=timer' },
		{ name: 'an empty address', data: { url: '' }, target: '/app?page=timer' },
		{ name: 'an address that is not text', data: { url: 42 }, target: '/app?page=timer' },
		{ name: 'an address of its own', data: { url: '/app?page=break-manager' }, target: '/app?page=break-manager' }
	])('target with $name', async ({ data, target }) => {
		const s = standIns([]);
		await handleNotificationClick(s.notification(data), s.clients, ORIGIN);
		expect(s.log).toEqual([`open ${target}`]);
	});
});

describe('a message to the worker', () => {
	const shown: [string, TimerNotificationOptions][] = [];
	const registration = { showNotification: async (title: string, options: TimerNotificationOptions) => void shown.push([title, options]) };
	const show = { type: 'SHOW', alert: { id: 1012, title: 'Quillet', body: '残り10分まで 終了しました', sound: true, icon: '/icons/other.png', key: '残り10分まで', kind: 'expire' } };

	it('SHOW shows the alert with the icon it names', async () => {
		await handleMessage(show, registration);
		expect(shown).toEqual([
			[
				'Quillet',
				{
					body: '残り10分まで 終了しました',
					tag: '1012',
					icon: '/icons/other.png',
					badge: '/icons/other.png',
					silent: false,
					requireInteraction: true,
					data: { key: '残り10分まで', kind: 'expire', url: '/app?page=timer' },
					vibrate: [200, 100, 200]
				}
			]
		]);
	});

	it.each([
		{ name: 'another type', data: { ...show, type: 'SKIP_WAITING' } },
		{ name: 'no alert', data: { type: 'SHOW' } },
		{ name: 'an id that is text', data: { type: 'SHOW', alert: { ...show.alert, id: '1012' } } },
		{ name: 'no sound flag', data: { type: 'SHOW', alert: { ...show.alert, sound: undefined } } },
		{ name: 'not an object', data: 'SHOW' },
		{ name: 'null', data: null }
	])('ignores $name', async ({ data }) => {
		shown.length = 0;
		expect(handleMessage(data, registration)).toBeUndefined();
		expect(shown).toEqual([]);
	});

	it('a worker that cannot show anything loses the alert without failing', async () => {
		const refusing = { showNotification: () => Promise.reject(new TypeError('No notification permission')) };
		await expect(handleMessage(show, refusing)).resolves.toBeUndefined();
	});
});
