import { describe, expect, it, vi } from 'vitest';
import { MemoryStore } from '$lib/testing/fakes';
import { CrashReporter, parseProjectAddress, type CrashReportOptions } from './crash-reports';
import { DEBUG_KEY, diagnosticsMode } from './diagnostics';

describe('diagnostics mode', () => {
	it.each([
		{ search: '?debug=1', stored: null, on: true },
		{ search: '?page=settings&debug=1', stored: '0', on: true },
		{ search: '', stored: '1', on: true },
		{ search: '?debug=0', stored: '1', on: true },
		{ search: '', stored: 'true', on: false },
		{ search: '?debug=true', stored: null, on: false },
		{ search: '', stored: null, on: false }
	])('query "$search", stored $stored -> $on', ({ search, stored, on }) => {
		const store = new MemoryStore(stored === null ? {} : { [DEBUG_KEY]: stored });
		expect(diagnosticsMode(search, store)).toBe(on);
	});

	it('stays off when the store fails', () => {
		const store = new MemoryStore({ [DEBUG_KEY]: '1' });
		store.failing = true;
		expect(diagnosticsMode('', store)).toBe(false);
	});
});

function reporter(address: string) {
	const send = vi.fn<CrashReportOptions['send']>(() => Promise.resolve());
	const crash = new CrashReporter({
		address,
		release: '2026.9.6',
		platform: 'desktop',
		send,
		now: () => Date.UTC(2026, 8, 6),
		userAgent: 'test agent'
	});
	return { crash, send };
}

describe('crash reports', () => {
	it('are off and send nothing without an address', () => {
		const { crash, send } = reporter('');
		const target = { addEventListener: vi.fn() };
		crash.install(target);
		crash.addBreadcrumb('navigation', 'settings');
		crash.report(new Error('sentry-smoke'));
		expect(crash.enabled).toBe(false);
		expect(send).not.toHaveBeenCalled();
		expect(target.addEventListener).not.toHaveBeenCalled();
	});

	it('send the error, version, platform and page changes to the project endpoint', () => {
		const { crash, send } = reporter('https://abc123@o1.ingest.sentry.io/4567');
		crash.addBreadcrumb('navigation', 'card-search');
		crash.report(new TypeError('sentry-smoke'));
		expect(send).toHaveBeenCalledOnce();
		const [url, body] = send.mock.calls[0]!;
		expect(url).toBe('https://o1.ingest.sentry.io/api/4567/envelope/?sentry_key=abc123&sentry_version=7');
		const [header, item, event] = body.split('\n').map((line) => JSON.parse(line));
		expect(header.dsn).toBe('https://abc123@o1.ingest.sentry.io/4567');
		expect(item).toEqual({ type: 'event' });
		expect(event).toMatchObject({
			release: '2026.9.6',
			tags: { platform: 'desktop' },
			exception: { values: [{ type: 'TypeError', value: 'sentry-smoke' }] },
			breadcrumbs: { values: [{ category: 'navigation', message: 'card-search' }] }
		});
		expect(event.event_id).toMatch(/^[0-9a-f]{32}$/);
	});

	it('never fail, whatever is reported or however sending fails', async () => {
		const { crash, send } = reporter('https://abc123@o1.ingest.sentry.io/4567');
		send.mockImplementation(() => Promise.reject(new Error('offline')));
		const hostile = {
			toString() {
				throw new Error('no text');
			}
		};
		expect(() => crash.report(hostile)).not.toThrow();
		expect(() => crash.report(undefined)).not.toThrow();
		await Promise.resolve();
	});

	it.each([
		['https://key@host.example/42', 'https://host.example/api/42/envelope/?sentry_key=key&sentry_version=7'],
		['https://key@host.example/prefix/42', 'https://host.example/prefix/api/42/envelope/?sentry_key=key&sentry_version=7'],
		['https://host.example/42', null],
		['https://key@host.example/', null],
		['not an address', null],
		['ftp://key@host.example/42', null]
	])('project address %s', (address, endpoint) => {
		expect(parseProjectAddress(address)?.envelopeUrl ?? null).toBe(endpoint);
	});
});
