import { describe, expect, it } from 'vitest';
import { MemoryStore } from '$lib/testing/fakes';
import type { KeepAwakeReason } from 'ui/timer/keep-awake';
import { CAMERA_ERROR, HTTPS_ERROR, Matching, type Scan } from './matching.svelte';
import { LEGACY_MATCHING_URL_KEY, MATCHING_URL_KEY, sharedText } from './matching-url';

const SAVED = 'https://pairings.example/event/42';

/** A scan the test ends by hand: a decoded text, or a start that fails. */
class StandInScan implements Scan {
	stopped = 0;
	#onText: ((text: string) => void) | undefined;
	#settle: { resolve: () => void; reject: (error: Error) => void } | undefined;

	start(onText: (text: string) => void) {
		this.#onText = onText;
		return new Promise<void>((resolve, reject) => (this.#settle = { resolve, reject }));
	}
	stop() {
		this.stopped++;
	}
	started() {
		this.#settle?.resolve();
	}
	failToStart() {
		this.#settle?.reject(new Error('OverconstrainedError'));
	}
	decode(text: string) {
		this.#onText?.(text);
	}
}

function page(stored: Record<string, string> | MemoryStore = {}) {
	const store = stored instanceof MemoryStore ? stored : new MemoryStore(stored);
	const held = new Set<KeepAwakeReason>();
	const opened: string[] = [];
	const scans: StandInScan[] = [];
	const matching = new Matching({
		store,
		keepAwake: {
			acquire: async (reason) => void held.add(reason),
			release: async (reason) => void held.delete(reason)
		},
		openExternal: (url) => void opened.push(url),
		viewShown: () => Promise.resolve(),
		createScan: () => {
			const scan = new StandInScan();
			scans.push(scan);
			return scan;
		}
	});
	/** Starts a scan and waits until its camera is asked for. */
	const scan = async () => {
		const done = matching.startScan();
		await Promise.resolve();
		return { scan: scans.at(-1)!, done };
	};
	return { matching, store, held, opened, scans, scan };
}

describe('opening the page', () => {
	it.each([
		['nothing stored', {}, 'input', '', {}],
		['an https address', { [MATCHING_URL_KEY]: SAVED }, 'ready', SAVED, { [MATCHING_URL_KEY]: SAVED }],
		[
			'only the older key',
			{ [LEGACY_MATCHING_URL_KEY]: SAVED },
			'ready',
			SAVED,
			{ [MATCHING_URL_KEY]: SAVED }
		],
		[
			'both keys (the new one wins, the old one stays)',
			{ [MATCHING_URL_KEY]: SAVED, [LEGACY_MATCHING_URL_KEY]: 'https://old.example/' },
			'ready',
			SAVED,
			{ [MATCHING_URL_KEY]: SAVED, [LEGACY_MATCHING_URL_KEY]: 'https://old.example/' }
		],
		[
			'an empty new key and the older one',
			{ [MATCHING_URL_KEY]: '', [LEGACY_MATCHING_URL_KEY]: SAVED },
			'ready',
			SAVED,
			{ [MATCHING_URL_KEY]: SAVED }
		],
		[
			'an address that is no https (left in the store)',
			{ [MATCHING_URL_KEY]: 'http://pairings.example/' },
			'input',
			'',
			{ [MATCHING_URL_KEY]: 'http://pairings.example/' }
		],
		['a migrated value that is no https', { [LEGACY_MATCHING_URL_KEY]: 'junk' }, 'input', '', { [MATCHING_URL_KEY]: 'junk' }]
	])('with %s', (_name, stored, view, saved, after) => {
		const { matching, store } = page(stored);
		expect(matching.view).toBe(view);
		expect(matching.savedUrl).toBe(saved);
		expect(Object.fromEntries(store.values)).toEqual(after);
	});

	it('keeps the older key when the address cannot be written under the new one', () => {
		const store = new MemoryStore({ [LEGACY_MATCHING_URL_KEY]: SAVED });
		store.full = true;
		const { matching } = page(store);
		expect([matching.view, matching.savedUrl]).toEqual(['ready', SAVED]);
		expect(Object.fromEntries(store.values)).toEqual({ [LEGACY_MATCHING_URL_KEY]: SAVED });

		// A later start with room moves it.
		store.full = false;
		page(store);
		expect(Object.fromEntries(store.values)).toEqual({ [MATCHING_URL_KEY]: SAVED });
	});

	it('opens in the input view when the store throws', () => {
		const store = new MemoryStore({ [MATCHING_URL_KEY]: SAVED });
		store.failing = true;
		expect(page(store).matching.view).toBe('input');
	});
});

describe('accepting an address', () => {
	it.each([
		['  https://p.example/r1 \u3000', 'https://p.example/r1'],
		['HTTPS://P.EXAMPLE/Round', 'HTTPS://P.EXAMPLE/Round'],
		['https://p.example/a b', 'https://p.example/a b']
	])('saves %j exactly as %j', (typed, stored) => {
		const { matching, store } = page();
		matching.typedText = typed;
		matching.load();
		expect([matching.view, matching.savedUrl, matching.error]).toEqual(['ready', stored, '']);
		expect(store.values.get(MATCHING_URL_KEY)).toBe(stored);
		expect(matching.typedText).toBe(typed);
	});

	it.each([['http://p.example/'], ['p.example/round'], ['https://'], ['https:'], ['ftp://p.example/'], ['javascript:alert(1)']])(
		'refuses %j and keeps the input view',
		(typed) => {
			const { matching, store } = page();
			matching.typedText = typed;
			matching.load();
			expect([matching.view, matching.savedUrl, matching.error]).toEqual(['input', '', HTTPS_ERROR]);
			expect(store.values.size).toBe(0);
		}
	);

	it('keeps the saved address when a refused one comes in, and clears the message on the next accept', () => {
		const { matching, store } = page({ [MATCHING_URL_KEY]: SAVED });
		matching.acceptUrl('not an address');
		expect([matching.view, matching.savedUrl, matching.error]).toEqual(['ready', SAVED, HTTPS_ERROR]);
		expect(store.values.get(MATCHING_URL_KEY)).toBe(SAVED);
		matching.acceptUrl('https://new.example/');
		expect([matching.savedUrl, matching.error]).toEqual(['https://new.example/', '']);
	});

	it('does nothing for an empty field', () => {
		const { matching } = page();
		matching.typedText = ' \u3000 ';
		matching.load();
		expect([matching.view, matching.error]).toEqual(['input', '']);
	});

	it('still shows an address whose write failed', () => {
		const { matching, store } = page();
		store.failing = true;
		matching.acceptUrl(SAVED);
		expect([matching.view, matching.savedUrl]).toEqual(['ready', SAVED]);
	});
});

describe('the ready view', () => {
	it('opens the saved address outside and stays ready', () => {
		const { matching, opened } = page({ [MATCHING_URL_KEY]: SAVED });
		matching.open();
		expect(opened).toEqual([SAVED]);
		expect(matching.view).toBe('ready');
	});

	it('shares the address after a full-width colon, with nothing around it', () => {
		expect(sharedText(SAVED)).toBe(`本日のマッチング表：${SAVED}`);
		expect(page({ [MATCHING_URL_KEY]: SAVED }).matching.sharedText).toBe(`本日のマッチング表：${SAVED}`);
	});

	it('resets: both keys go, and everything on screen is cleared', () => {
		const { matching, store } = page({ [MATCHING_URL_KEY]: SAVED, [LEGACY_MATCHING_URL_KEY]: 'https://old.example/' });
		matching.typedText = 'x';
		matching.acceptUrl('junk');
		matching.reset();
		expect(store.values.size).toBe(0);
		expect([matching.view, matching.savedUrl, matching.typedText, matching.error]).toEqual(['input', '', '', '']);
		expect(page(Object.fromEntries(store.values)).matching.view).toBe('input');
	});
});

describe('scanning', () => {
	it.each([
		['an https address while none is saved', {}, 'https://p.example/r2', ['ready', 'https://p.example/r2', '']],
		['an https address over a saved one', { [MATCHING_URL_KEY]: SAVED }, 'https://p.example/r2', ['ready', 'https://p.example/r2', '']],
		['plain text while an address is saved', { [MATCHING_URL_KEY]: SAVED }, 'Table 12', ['ready', SAVED, HTTPS_ERROR]],
		['plain text while none is saved', {}, 'Table 12', ['input', '', HTTPS_ERROR]],
		['an address with spaces around, unchanged', {}, ' https://p.example/ ', ['ready', ' https://p.example/ ', '']]
	])('takes %s', async (_name, stored, decoded, expected) => {
		const { matching, held, scan, store } = page(stored);
		const { scan: running, done } = await scan();
		expect(matching.view).toBe('scanning');
		expect(held.has('qr-scan')).toBe(true);
		running.started();
		await done;
		running.decode(decoded);
		expect([matching.view, matching.savedUrl, matching.error]).toEqual(expected);
		expect(store.values.get(MATCHING_URL_KEY)).toBe(expected[1] || undefined);
		expect(running.stopped).toBeGreaterThan(0);
		expect(held.has('qr-scan')).toBe(false);
	});

	it('takes only the first decoded text', async () => {
		const { matching, scan } = page();
		const { scan: running } = await scan();
		running.started();
		running.decode('https://first.example/');
		running.decode('https://second.example/');
		expect(matching.savedUrl).toBe('https://first.example/');
	});

	it.each([
		['no saved address', {}, 'input'],
		['a saved address', { [MATCHING_URL_KEY]: SAVED }, 'ready']
	])('shows the camera message when the camera does not start, with %s', async (_name, stored, view) => {
		const { matching, held, scan } = page(stored);
		matching.acceptUrl('junk');
		const { scan: running, done } = await scan();
		expect(matching.error).toBe('');
		running.failToStart();
		await done;
		expect([matching.view, matching.error]).toEqual([view, CAMERA_ERROR]);
		expect(running.stopped).toBeGreaterThan(0);
		expect(held.has('qr-scan')).toBe(false);
		// The address can still be typed.
		matching.typedText = 'https://typed.example/';
		matching.load();
		expect([matching.view, matching.error]).toEqual(['ready', '']);
	});

	it.each([
		['cancel', (m: Matching) => m.cancelScan(), 'ready'],
		['reset', (m: Matching) => m.reset(), 'input'],
		['leaving the page', (m: Matching) => m.dispose(), 'scanning']
	])('turns the camera off and releases the hold on %s', async (_name, end, view) => {
		const { matching, held, scan, store } = page({ [MATCHING_URL_KEY]: SAVED });
		const { scan: running } = await scan();
		running.started();
		end(matching);
		expect(running.stopped).toBe(1);
		expect(held.has('qr-scan')).toBe(false);
		expect(matching.view).toBe(view);
		// A text that arrives anyway changes nothing.
		running.decode('https://late.example/');
		expect(matching.savedUrl).toBe(view === 'input' ? '' : SAVED);
		expect(store.values.get(MATCHING_URL_KEY)).toBe(view === 'input' ? undefined : SAVED);
	});

	it('ignores a camera failure that comes after a cancel', async () => {
		const { matching, scan } = page();
		const { scan: running, done } = await scan();
		matching.cancelScan();
		running.failToStart();
		await done;
		expect([matching.view, matching.error]).toEqual(['input', '']);
	});

	it('starts no camera when cancelled before the camera area is shown', async () => {
		const { matching, held, scans } = page();
		const done = matching.startScan();
		matching.cancelScan();
		await done;
		expect(scans).toEqual([]);
		expect(held.size).toBe(0);
		expect(matching.view).toBe('input');
	});

	it('clears the previous message when a scan starts', async () => {
		const { matching, scan } = page();
		matching.acceptUrl('junk');
		await scan();
		expect(matching.error).toBe('');
	});
});
