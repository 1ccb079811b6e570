import { describe, expect, it } from 'vitest';
import { readManifest } from '$lib/product-site';
import { FakeClock } from '$lib/testing/fakes';
import { AUTO_START_DELAY_MS, autoStartWanted, runDownloadPage } from './download-start';

describe('auto-start switch', () => {
	it.each([
		{ search: '', wanted: true },
		{ search: '?nostart=1', wanted: false },
		{ search: '?a=b&nostart=1', wanted: false },
		{ search: '?nostart=0', wanted: true },
		{ search: '?nostart=true', wanted: true },
		{ search: '?nostart', wanted: true }
	])('"$search" → $wanted', ({ search, wanted }) => {
		expect(autoStartWanted(search)).toBe(wanted);
	});
});

const manifest = readManifest({ version: '2026.9.6', files: { linux: { name: 'q.deb', url: '/files/q.deb' } } });

async function run(options: { autoStart: boolean; release: typeof manifest; leaveAfterMs?: number }) {
	const clock = new FakeClock();
	const log: string[] = [];
	const stop = runDownloadPage('linux', options.autoStart, {
		clock,
		fetchRelease: () => Promise.resolve(options.release),
		onRelease: (read) => log.push(`release ${read?.version ?? 'none'}`),
		start: (url) => log.push(`start ${url}`)
	});
	await Promise.resolve();
	await Promise.resolve();
	if (options.leaveAfterMs !== undefined) {
		clock.advance(options.leaveAfterMs);
		stop();
	}
	clock.advance(AUTO_START_DELAY_MS - 1);
	const before = [...log];
	clock.advance(10_000);
	return { before, after: log };
}

describe('the download page run', () => {
	it.each([
		{ name: 'auto-start with a manifest: its file', autoStart: true, release: manifest, after: ['release 2026.9.6', 'start /files/q.deb'] },
		{ name: 'auto-start without one: the stable link', autoStart: true, release: null, after: ['release none', 'start /downloads/latest/linux'] },
		{ name: 'no auto-start: never starts', autoStart: false, release: manifest, after: ['release 2026.9.6'] },
		{ name: 'leaving before the wait ends: never starts', autoStart: true, release: manifest, leaveAfterMs: 500, after: ['release 2026.9.6'] }
	])('$name', async ({ autoStart, release, leaveAfterMs, after }) => {
		const log = await run({ autoStart, release, leaveAfterMs });
		expect(log.before).toEqual(after.slice(0, 1));
		expect(log.after).toEqual(after);
	});
});
