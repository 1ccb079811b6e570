import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeClock } from '$lib/testing/fakes';
import {
	MANIFEST_TIMEOUT_MS,
	clearReleaseCache,
	fetchLatestRelease,
	fileNameFor,
	fileUrlFor,
	readManifest,
	type ReleaseFetchDeps,
	type ReleaseManifest
} from './release';

afterEach(() => {
	clearReleaseCache();
});

const apk = { name: 'Quillet-2026.9.6-android.apk', url: 'https://cdn.example/a.apk', size: 25_800_000, sha256: 'ab12' };

describe('reading the manifest', () => {
	it.each([
		{ name: 'not an object', value: 'v2026.9.6', read: null },
		{ name: 'an array', value: [{ version: '1' }], read: null },
		{ name: 'no version', value: { tag: 'v1' }, read: null },
		{ name: 'an empty version', value: { version: '' }, read: null },
		{ name: 'a version that is not text', value: { version: 2026 }, read: null },
		{
			name: 'only a version: tag from it, no date, no files',
			value: { version: '2026.9.6' },
			read: { version: '2026.9.6', tag: 'v2026.9.6', publishedAt: '', files: {} }
		},
		{
			name: 'a tag and date that are not text',
			value: { version: '1.2.3', tag: 7, publishedAt: 1_700_000_000 },
			read: { version: '1.2.3', tag: 'v1.2.3', publishedAt: '', files: {} }
		},
		{
			name: 'everything given',
			value: {
				version: '2026.9.6',
				tag: 'release-9',
				publishedAt: '2026-09-05T10:00:00Z',
				files: { android: apk, ios: apk }
			},
			read: { version: '2026.9.6', tag: 'release-9', publishedAt: '2026-09-05T10:00:00Z', files: { android: apk } }
		},
		{ name: 'files that are not an object', value: { version: '1', files: [apk] }, read: { version: '1', tag: 'v1', publishedAt: '', files: {} } }
	])('$name', ({ value, read }) => {
		expect(readManifest(value)).toEqual(read);
	});

	it.each([
		{ name: 'no url', entry: { name: 'a.deb', size: 1 }, read: undefined },
		{ name: 'a url that is not text', entry: { name: 'a.deb', url: 5 }, read: undefined },
		{ name: 'no name', entry: { url: '/a.deb' }, read: undefined },
		{ name: 'an entry that is not an object', entry: 'a.deb', read: undefined },
		{ name: 'a size that is not a number', entry: { name: 'a.deb', url: '/a.deb', size: '12' }, read: { name: 'a.deb', url: '/a.deb', size: 0, sha256: '' } },
		{ name: 'an infinite size', entry: { name: 'a.deb', url: '/a.deb', size: Infinity }, read: { name: 'a.deb', url: '/a.deb', size: 0, sha256: '' } },
		{ name: 'a hash that is not text', entry: { name: 'a.deb', url: '/a.deb', size: 9, sha256: null }, read: { name: 'a.deb', url: '/a.deb', size: 9, sha256: '' } }
	])('a file entry with $name', ({ entry, read }) => {
		expect(readManifest({ version: '1', files: { linux: entry } })?.files.linux).toEqual(read);
	});
});

describe('file address and name', () => {
	const manifest = readManifest({
		version: '2026.9.6',
		files: {
			android: apk,
			linux: { name: 'quillet_2026.9.6_amd64.deb', url: '/files/quillet_2026.9.6_amd64.deb' },
			windows: { name: 'Quillet_2026.9.6_x64_setup.exe' }
		}
	});

	it.each([
		{ manifest, platform: 'android', url: apk.url, name: apk.name },
		{ manifest, platform: 'linux', url: '/files/quillet_2026.9.6_amd64.deb', name: 'quillet_2026.9.6_amd64.deb' },
		{ manifest, platform: 'windows', url: '/downloads/latest/windows', name: 'Quillet_x.y.z_x64_setup.exe' },
		{ manifest, platform: 'macos', url: '/downloads/latest/macos', name: 'Quillet_x.y.z_universal.dmg' },
		{ manifest: null, platform: 'android', url: '/downloads/latest/android', name: 'Quillet-x.y.z-android.apk' },
		{ manifest: null, platform: 'linux', url: '/downloads/latest/linux', name: 'quillet_x.y.z_amd64.deb' }
	] as const)('$platform with manifest $manifest.version', ({ manifest, platform, url, name }) => {
		expect(fileUrlFor(manifest, platform)).toBe(url);
		expect(fileNameFor(manifest, platform)).toBe(name);
	});
});

/** A server that answers each request when the test says so. */
function fakeServer(clock: FakeClock) {
	const requests: { address: string; init: RequestInit | undefined; answer(response: Response): void }[] = [];
	const deps: ReleaseFetchDeps = {
		fetch: (input, init) =>
			new Promise((resolve, reject) => {
				init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
				requests.push({ address: String(input), init, answer: resolve });
			}),
		after: (ms, run) => clock.after(ms, run)
	};
	return { requests, deps };
}

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

describe('fetching the manifest', () => {
	it.each([
		{ name: 'a manifest', answer: json({ version: '2026.9.6' }), version: '2026.9.6' },
		{ name: 'an error status', answer: json({ version: '2026.9.6' }, 404), version: undefined },
		{ name: 'a body that is not JSON', answer: new Response('<html>moved</html>'), version: undefined },
		{ name: 'JSON without a version', answer: json({ files: {} }), version: undefined }
	])('$name', async ({ answer, version }) => {
		const clock = new FakeClock();
		const server = fakeServer(clock);
		const result = fetchLatestRelease('/downloads/latest.json', server.deps);
		expect(server.requests).toHaveLength(1);
		expect(server.requests[0]?.init?.cache).toBe('no-cache');
		server.requests[0]?.answer(answer);
		expect((await result)?.version).toBe(version);
		expect(clock.armed).toBe(0);
	});

	it('gives none when the server is silent for 5 seconds', async () => {
		const clock = new FakeClock();
		const server = fakeServer(clock);
		const result = fetchLatestRelease('/slow.json', server.deps);
		clock.advance(MANIFEST_TIMEOUT_MS - 1);
		expect(server.requests[0]?.init?.signal?.aborted).toBe(false);
		clock.advance(1);
		expect(await result).toBeNull();
	});

	it('gives none on a network error', async () => {
		const deps: ReleaseFetchDeps = { fetch: () => Promise.reject(new TypeError('offline')), after: () => () => {} };
		expect(await fetchLatestRelease('/offline.json', deps)).toBeNull();
	});

	it('shares one request between callers and remembers the result, none included, until cleared', async () => {
		const clock = new FakeClock();
		const server = fakeServer(clock);
		const first = fetchLatestRelease('/a.json', server.deps);
		const second = fetchLatestRelease('/a.json', server.deps);
		const other = fetchLatestRelease('/b.json', server.deps);
		expect(server.requests.map((request) => request.address)).toEqual(['/a.json', '/b.json']);
		server.requests[0]?.answer(json({ version: '1' }));
		server.requests[1]?.answer(json({}, 500));
		const manifest: ReleaseManifest | null = await first;
		expect(await second).toBe(manifest);
		expect(await other).toBeNull();
		expect(await fetchLatestRelease('/b.json', server.deps)).toBeNull();
		expect(server.requests).toHaveLength(2);

		clearReleaseCache();
		const again = fetchLatestRelease('/a.json', server.deps);
		expect(server.requests).toHaveLength(3);
		server.requests[2]?.answer(json({ version: '2' }));
		expect((await again)?.version).toBe('2');
	});

	it('asks for the site manifest by default', () => {
		const spy = vi.fn(() => new Promise<Response>(() => {}));
		void fetchLatestRelease(undefined, { fetch: spy, after: () => () => {} });
		expect(spy).toHaveBeenCalledWith('/downloads/latest.json', expect.anything());
	});
});
