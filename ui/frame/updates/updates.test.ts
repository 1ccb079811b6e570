import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import {
	CHECK_INTERVAL_MS,
	UPDATE_CHECK_KEY,
	checkAndroidUpdate,
	readCheckRecord,
	type AndroidCheckDeps
} from './android';
import { UpdateBanner, BANNER_CHECK_DELAY_MS, type BannerDeps } from './banner.svelte';
import { isNewerVersion } from './compare';
import {
	checkDesktopUpdate,
	checkResultText,
	desktopUpdatesAvailable,
	installDesktopUpdate,
	progressReader
} from './desktop';

describe('version comparison', () => {
	it.each([
		['2026.10.0', '2026.9.6', true],
		['2026.9.6', '2026.9.6', false],
		['2026.9', '2026.9.0', false],
		['2026.9.0', '2026.9', false],
		['2026.9.7', '2026.9.6', true],
		['2026.9.x', '2026.9.0', false],
		['2026.9.6-beta', '2026.9.5', false],
		['2027', '2026.99', true],
		['', '2026.9.6', false]
	])('%s newer than %s: %s', (offered, current, newer) => {
		expect(isNewerVersion(offered, current)).toBe(newer);
	});
});

describe('desktop update check', () => {
	it('is off with the placeholder key, and then asks nothing', async () => {
		const invoke = vi.fn();
		expect(desktopUpdatesAvailable(undefined, true)).toBe(false);
		const result = await checkDesktopUpdate(desktopUpdatesAvailable(undefined, true), invoke);
		expect(result).toEqual({ status: 'unsupported' });
		expect(checkResultText(result)).toBe('自動更新はまだ利用できません');
		expect(invoke).not.toHaveBeenCalled();
	});

	it.each([
		{ answer: null, result: { status: 'up-to-date' }, text: '最新版を使用中です' },
		{
			answer: { rid: 7, version: '2026.10.0', body: 'notes', date: '2026-10-01' },
			result: { status: 'available', update: { version: '2026.10.0', notes: 'notes', date: '2026-10-01' } },
			text: null
		},
		{ answer: { version: 5 }, result: { status: 'error' }, text: '確認できませんでした' }
	])('with the switch on, answer $answer', async ({ answer, result, text }) => {
		const invoke = vi.fn(() => Promise.resolve(answer));
		const checked = await checkDesktopUpdate(true, invoke);
		expect(checked).toMatchObject(result);
		expect(checkResultText(checked)).toBe(text);
		expect(invoke).toHaveBeenCalledWith('plugin:updater|check', {});
	});

	it('reports a refused check as an error', async () => {
		const checked = await checkDesktopUpdate(true, () => Promise.reject(new Error('refused')));
		expect(checked).toEqual({ status: 'error', message: 'refused' });
	});

	it('is only on in the desktop program with a real key', () => {
		expect(desktopUpdatesAvailable('RWQ3zckKxdIsHM', true)).toBe(true);
		expect(desktopUpdatesAvailable('RWQ3zckKxdIsHM', false)).toBe(false);
	});
});

describe('desktop install', () => {
	it('installs the found update with a progress channel, then restarts', async () => {
		const calls: string[] = [];
		const invoke = vi.fn((key: string, args?: unknown) => {
			calls.push(key);
			if (key === 'plugin:updater|check') return Promise.resolve({ rid: 3, version: '2026.10.0' });
			if (key === 'plugin:updater|download_and_install') {
				expect(args).toMatchObject({ rid: 3 });
				return Promise.resolve(null);
			}
			return Promise.resolve(null);
		});
		const channel = { toJSON: () => ({ __channel__: 1 }), close: vi.fn() };
		await checkDesktopUpdate(true, invoke);
		expect(await installDesktopUpdate(invoke, undefined, () => channel)).toBe(true);
		expect(channel.close).toHaveBeenCalled();
		expect(calls).toEqual(['plugin:updater|check', 'plugin:updater|download_and_install', 'plugin:process|restart']);
	});

	it('answers false and warns when the install fails, and after a check that found nothing', async () => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		const invoke = vi.fn((key: string) =>
			key === 'plugin:updater|check'
				? Promise.resolve({ rid: 4, version: '2026.10.0' })
				: Promise.reject(new Error('The signature verification failed'))
		);
		await checkDesktopUpdate(true, invoke);
		const channel = () => ({ toJSON: () => ({ __channel__: 2 }), close: () => {} });
		expect(await installDesktopUpdate(invoke, undefined, channel)).toBe(false);
		expect(warn).toHaveBeenCalledWith('[updater] install failed', expect.any(Error));
		expect(invoke).not.toHaveBeenCalledWith('plugin:process|restart', expect.anything());

		await checkDesktopUpdate(true, () => Promise.resolve(null));
		const afterNothing = vi.fn();
		expect(await installDesktopUpdate(afterNothing)).toBe(false);
		expect(afterNothing).not.toHaveBeenCalled();
		warn.mockRestore();
	});

	it('adds up the progress events', () => {
		const seen: unknown[] = [];
		const read = progressReader((progress) => seen.push(progress));
		read({ event: 'Started', data: { contentLength: 100 } });
		read({ event: 'Progress', data: { chunkLength: 40 } });
		read({ event: 'Progress', data: { chunkLength: 60 } });
		read({ event: 'Finished' });
		read('nonsense');
		expect(seen).toEqual([
			{ received: 0, total: 100 },
			{ received: 40, total: 100 },
			{ received: 100, total: 100 }
		]);
	});
});

describe('Android update check', () => {
	const now = Date.UTC(2026, 9, 2, 12, 0, 0);
	const hours = (h: number) => h * 60 * 60 * 1000;

	function deps(
		record: unknown,
		fetched: string | null | Error,
		overrides: Partial<AndroidCheckDeps> = {}
	): AndroidCheckDeps & { store: MemoryStore; fetchVersion: ReturnType<typeof vi.fn> } {
		const store = new MemoryStore(
			record === undefined ? {} : { [UPDATE_CHECK_KEY]: typeof record === 'string' ? record : JSON.stringify(record) }
		);
		const fetchVersion = vi.fn(() =>
			fetched instanceof Error ? Promise.reject(fetched) : Promise.resolve(fetched)
		);
		return { android: true, store, clock: new FakeClock(now), fetchVersion, ...overrides } as never;
	}

	it.each([
		{ what: 'a fresh record offering a newer version', age: 23, force: false, fetched: '2026.11.0', fetches: false, result: { status: 'available', version: '2026.10.0' } },
		{ what: 'a day-old record', age: 25, force: false, fetched: '2026.11.0', fetches: true, result: { status: 'available', version: '2026.11.0' } },
		{ what: 'a fresh record, forced', age: 1, force: true, fetched: '2026.9.6', fetches: true, result: { status: 'up-to-date' } },
		{ what: 'an old record and the site unreachable', age: 30, force: false, fetched: null, fetches: true, result: { status: 'available', version: '2026.10.0' } },
		{ what: 'forced with the site unreachable', age: 30, force: true, fetched: null, fetches: true, result: { status: 'error' } },
		{ what: 'forced with a failing fetch', age: 30, force: true, fetched: new Error('offline'), fetches: true, result: { status: 'error' } }
	])('$what', async ({ age, force, fetched, fetches, result }) => {
		const d = deps({ checkedAt: now - hours(age), version: '2026.10.0' }, fetched);
		expect(await checkAndroidUpdate({ force, currentVersion: '2026.9.6' }, d)).toEqual(result);
		expect(d.fetchVersion).toHaveBeenCalledTimes(fetches ? 1 : 0);
		if (fetches && typeof fetched === 'string') {
			expect(readCheckRecord(d.store)).toEqual({ checkedAt: now, version: fetched });
		}
	});

	it.each([
		['not JSON', '{oops'],
		['not an object', '[1]'],
		['checkedAt not a number', { checkedAt: '1', version: '2026.10.0' }]
	])('a record that is %s counts as absent', async (_what, record) => {
		const d = deps(record, null);
		expect(readCheckRecord(d.store)).toBeNull();
		expect(await checkAndroidUpdate({ currentVersion: '2026.9.6' }, d)).toEqual({ status: 'up-to-date' });
		expect(d.fetchVersion).toHaveBeenCalledTimes(1);
	});

	it('reads a version that is not a string as null, and ignores a failing store', async () => {
		expect(readCheckRecord(new MemoryStore({ [UPDATE_CHECK_KEY]: '{"checkedAt":5,"version":7}' }))).toEqual({
			checkedAt: 5,
			version: null
		});
		const d = deps(undefined, '2026.10.0');
		d.store.failing = true;
		expect(await checkAndroidUpdate({ currentVersion: '2026.9.6' }, d)).toEqual({ status: 'available', version: '2026.10.0' });
	});

	it('is unsupported elsewhere and then fetches nothing', async () => {
		const d = deps(undefined, '2026.10.0', { android: false });
		expect(await checkAndroidUpdate({}, d)).toEqual({ status: 'unsupported' });
		expect(d.fetchVersion).not.toHaveBeenCalled();
		expect(CHECK_INTERVAL_MS).toBe(86_400_000);
	});
});

describe('update banner', () => {
	function banner(overrides: Partial<BannerDeps> = {}) {
		const clock = new FakeClock();
		const deps: BannerDeps = {
			clock,
			desktopAvailable: true,
			androidApplies: false,
			checkDesktop: vi.fn(() =>
				Promise.resolve({ status: 'available' as const, update: { version: '2026.10.0', notes: '', date: '' } })
			),
			checkAndroid: vi.fn(() => Promise.resolve({ status: 'available' as const, version: '2026.11.0' })),
			installDesktop: vi.fn(() => Promise.resolve(true)),
			openAndroidDownload: vi.fn(() => Promise.resolve()),
			...overrides
		};
		return { clock, deps, model: new UpdateBanner(deps) };
	}
	const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

	it('checks once, 5 s after it is first shown, and offers the desktop update', async () => {
		const { clock, deps, model } = banner();
		model.start();
		model.start();
		clock.advance(BANNER_CHECK_DELAY_MS - 1);
		expect(deps.checkDesktop).not.toHaveBeenCalled();
		clock.advance(1);
		await settle();
		expect(deps.checkDesktop).toHaveBeenCalledTimes(1);
		expect(model.shown).toBe(true);
		expect(model.text).toBe('新しいバージョン v2026.10.0 が利用できます');
		clock.advance(60_000);
		expect(deps.checkDesktop).toHaveBeenCalledTimes(1);
	});

	it('checks nothing when it goes away first, or when no path applies', async () => {
		const first = banner();
		first.model.start()();
		first.clock.advance(10_000);
		const none = banner({ desktopAvailable: false, androidApplies: false });
		none.model.start();
		none.clock.advance(10_000);
		await settle();
		expect(first.deps.checkDesktop).not.toHaveBeenCalled();
		expect(none.deps.checkDesktop).not.toHaveBeenCalled();
		expect(none.deps.checkAndroid).not.toHaveBeenCalled();
	});

	it.each([
		{ status: 'up-to-date' as const },
		{ status: 'error' as const, message: 'Could not connect' },
		{ status: 'unsupported' as const }
	])('stays hidden after $status', async (result) => {
		const { clock, model } = banner({ checkDesktop: () => Promise.resolve(result) });
		model.start();
		clock.advance(BANNER_CHECK_DELAY_MS);
		await settle();
		expect(model.shown).toBe(false);
	});

	it('installs with "更新", closes when the install fails, and reports progress', async () => {
		let finish: (ok: boolean) => void = () => {};
		const { clock, model } = banner({
			installDesktop: (onProgress) => {
				onProgress({ received: 10, total: 100 });
				return new Promise((resolve) => (finish = resolve));
			}
		});
		model.start();
		clock.advance(BANNER_CHECK_DELAY_MS);
		await settle();
		const updating = model.update();
		expect(model.installing).toBe(true);
		expect(model.progress).toEqual({ received: 10, total: 100 });
		finish(false);
		await updating;
		expect(model.installing).toBe(false);
		expect(model.shown).toBe(false);
	});

	it('offers the Android download, which closes it', async () => {
		const { clock, deps, model } = banner({ desktopAvailable: false, androidApplies: true });
		model.start();
		clock.advance(BANNER_CHECK_DELAY_MS);
		await settle();
		expect(model.text).toBe('新しいバージョン v2026.11.0 があります');
		await model.download();
		expect(deps.openAndroidDownload).toHaveBeenCalled();
		expect(model.shown).toBe(false);
	});

	it('is dismissed by its close button', async () => {
		const { clock, model } = banner();
		model.start();
		clock.advance(BANNER_CHECK_DELAY_MS);
		await settle();
		model.dismiss();
		expect(model.shown).toBe(false);
	});
});
