import { afterEach, describe, expect, it, vi } from 'vitest';
import { shareToTarget } from './share-to-target';
import { canUseSystemShare, isShareCancel, shareViaSystem } from './system-share';
import { createShareTargets, type ShareTarget } from './targets';

afterEach(() => {
	vi.unstubAllGlobals();
});

const [discord, line] = createShareTargets({
	discord: 'https://discord.example',
	line: 'https://line.example',
	whatsapp: 'https://whatsapp.example',
	messenger: 'https://messenger.example'
}) as [ShareTarget, ShareTarget];

const TEXT = '第3回戦 開始 14:05\n卓 #1 & #2';

function deferred() {
	let resolve!: () => void;
	let reject!: (reason: unknown) => void;
	const promise = new Promise<void>((yes, no) => {
		resolve = yes;
		reject = no;
	});
	return { promise, resolve, reject };
}

/** Puts `host` in place of the window and a clipboard that logs each write to `log`. */
function page(host: object, writeText: () => Promise<void> = async () => {}, log: unknown[] = []) {
	const clipboard = {
		writeText: vi.fn(async (text: string) => {
			log.push(['clipboard', text]);
			await writeText();
		})
	};
	vi.stubGlobal('navigator', { clipboard });
	vi.stubGlobal('window', host);
	return { clipboard };
}

function desktopHost(log: unknown[] = []) {
	return {
		__QUILLET__: {
			invoke: vi.fn(async (cmd: string, args: object) => {
				log.push([cmd, args]);
			})
		},
		open: vi.fn()
	};
}

describe('shareToTarget in the desktop program', () => {
	it('opens only the web address, once the text is on the clipboard', async () => {
		const write = deferred();
		const log: unknown[] = [];
		const host = desktopHost(log);
		page(host, () => write.promise, log);

		const sharing = shareToTarget(line, TEXT);
		await Promise.resolve();
		expect(host.__QUILLET__.invoke).not.toHaveBeenCalled();
		write.resolve();
		await sharing;

		expect(log).toEqual([
			['clipboard', TEXT],
			['plugin:opener|open_url', { url: line.webAddress(TEXT) }]
		]);
		expect(host.open).not.toHaveBeenCalled();
	});

	it.each([
		{ name: 'the clipboard write fails', navigator: { clipboard: { writeText: () => Promise.reject(new Error('denied')) } } },
		{ name: 'there is no clipboard', navigator: {} }
	])('still opens the service when $name', async ({ navigator }) => {
		const host = desktopHost();
		vi.stubGlobal('window', host);
		vi.stubGlobal('navigator', navigator);
		await expect(shareToTarget(discord, TEXT)).resolves.toBeUndefined();
		expect(host.__QUILLET__.invoke).toHaveBeenCalledExactlyOnceWith('plugin:opener|open_url', {
			url: 'https://discord.example/app'
		});
	});
});

describe('shareToTarget in a plain browser', () => {
	it('writes the opening page into a new blank window after copying', async () => {
		const written: string[] = [];
		const opened = { document: { write: vi.fn((html: string) => written.push(html)), close: vi.fn() } };
		const host = { open: vi.fn(() => opened) };
		const { clipboard } = page(host);

		await shareToTarget(line, TEXT);

		expect(clipboard.writeText).toHaveBeenCalledWith(TEXT);
		expect(clipboard.writeText.mock.invocationCallOrder[0]).toBeLessThan(host.open.mock.invocationCallOrder[0] ?? 0);
		expect(host.open).toHaveBeenCalledExactlyOnceWith('about:blank', '_blank');
		expect(written).toHaveLength(1);
		expect(written[0]).toContain(JSON.stringify(line.appAddress(TEXT)));
		expect(written[0]).toContain(`href="${line.webAddress(TEXT)}"`);
		expect(opened.document.close).toHaveBeenCalledOnce();
		expect(opened.document.write.mock.invocationCallOrder[0]).toBeLessThan(opened.document.close.mock.invocationCallOrder[0] ?? 0);
	});

	it.each([
		{ name: 'the window was blocked', open: () => null },
		{
			name: 'opening throws',
			open: () => {
				throw new Error('blocked');
			}
		},
		{
			name: 'the window refuses the page',
			open: () => ({
				document: {
					write: () => {
						throw new Error('cross-origin');
					},
					close: () => {}
				}
			})
		}
	])('stops silently when $name', async ({ open }) => {
		const { clipboard } = page({ open });
		await expect(shareToTarget(line, TEXT)).resolves.toBeUndefined();
		expect(clipboard.writeText).toHaveBeenCalledWith(TEXT);
	});
});

const mobile = (share?: unknown) => ({ QuilletMobile: { isNativeApp: () => true, getPlatform: () => 'android', share } });

describe('canUseSystemShare', () => {
	it.each([
		{ name: 'the mobile app', host: mobile(), navigator: {}, can: true },
		{ name: 'the desktop program with Web Share', host: desktopHost(), navigator: { share: () => Promise.resolve() }, can: true },
		{ name: 'the desktop program without Web Share', host: desktopHost(), navigator: {}, can: false },
		{ name: 'a plain browser with Web Share', host: {}, navigator: { share: () => Promise.resolve() }, can: true },
		{ name: 'a plain browser whose share is not a function', host: {}, navigator: { share: true }, can: false }
	])('$name → $can', ({ host, navigator, can }) => {
		vi.stubGlobal('window', host);
		vi.stubGlobal('navigator', navigator);
		expect(canUseSystemShare()).toBe(can);
	});
});

describe('shareViaSystem', () => {
	it.each([
		{ name: 'the sheet completes', outcome: () => Promise.resolve(), result: true },
		{ name: 'the user cancels', outcome: () => Promise.reject(new Error('Share Cancelled by user')), result: true },
		{ name: 'sharing fails', outcome: () => Promise.reject(new Error('no activity found')), result: false },
		{
			name: 'the sheet throws',
			outcome: () => {
				throw new Error('bridge gone');
			},
			result: false
		}
	])('in the mobile app: $name → $result', async ({ outcome, result }) => {
		const sheet = { share: vi.fn(outcome) };
		const { clipboard } = page(mobile(sheet));
		expect(await shareViaSystem(TEXT)).toBe(result);
		expect(sheet.share).toHaveBeenCalledExactlyOnceWith({ text: TEXT, title: 'クイレット' });
		expect(clipboard.writeText.mock.invocationCallOrder[0]).toBeLessThan(sheet.share.mock.invocationCallOrder[0] ?? 0);
	});

	it.each([
		{ name: 'the sheet completes', outcome: () => Promise.resolve(), result: true },
		{ name: 'the user cancels', outcome: () => Promise.reject(new DOMException('Share canceled', 'AbortError')), result: true },
		{ name: 'sharing is not allowed', outcome: () => Promise.reject(new DOMException('Denied', 'NotAllowedError')), result: false }
	])('with Web Share: $name → $result', async ({ outcome, result }) => {
		const receivers: unknown[] = [];
		const share = vi.fn(function (this: unknown) {
			receivers.push(this);
			return outcome();
		});
		const navigator = { clipboard: { writeText: vi.fn(async () => {}) }, share };
		vi.stubGlobal('window', desktopHost());
		vi.stubGlobal('navigator', navigator);
		expect(await shareViaSystem(TEXT)).toBe(result);
		expect(share).toHaveBeenCalledExactlyOnceWith({ text: TEXT });
		expect(receivers).toEqual([navigator]);
		expect(navigator.clipboard.writeText).toHaveBeenCalledWith(TEXT);
	});

	it('waits for the clipboard before opening the sheet', async () => {
		const write = deferred();
		const sheet = { share: vi.fn(async () => {}) };
		page(mobile(sheet), () => write.promise);
		const sharing = shareViaSystem(TEXT);
		await Promise.resolve();
		expect(sheet.share).not.toHaveBeenCalled();
		write.reject(new Error('denied'));
		expect(await sharing).toBe(true);
		expect(sheet.share).toHaveBeenCalledOnce();
	});

	it.each([
		{ name: 'a plain browser without Web Share', host: {} },
		{ name: 'the mobile app without a share sheet', host: mobile({ share: 'no' }) },
		{
			name: 'the mobile app whose sheet cannot even be read',
			host: {
				QuilletMobile: {
					isNativeApp: () => true,
					getPlatform: () => 'ios',
					get share(): unknown {
						throw new Error('plugin not loaded');
					}
				}
			}
		}
	])('is false in $name, with the text still copied', async ({ host }) => {
		const { clipboard } = page(host);
		expect(await shareViaSystem(TEXT)).toBe(false);
		expect(clipboard.writeText).toHaveBeenCalledWith(TEXT);
	});
});

describe('isShareCancel', () => {
	class ShareError extends Error {}
	it.each([
		{ name: 'an AbortError DOMException', error: new DOMException('whatever', 'AbortError'), cancel: true },
		{ name: 'an Error named AbortError', error: Object.assign(new Error('x'), { name: 'AbortError' }), cancel: true },
		{ name: '"cancel" in the message', error: new Error('Share canceled'), cancel: true },
		{ name: '"CANCEL" in upper case', error: new ShareError('USER CANCELLED'), cancel: true },
		{ name: '"dismiss" in the message', error: new TypeError('Sheet was Dismissed'), cancel: true },
		{ name: 'a failure', error: new Error('Share failed'), cancel: false },
		{ name: 'a NotAllowedError', error: new DOMException('Permission denied', 'NotAllowedError'), cancel: false },
		{ name: 'a plain object that looks like an error', error: { name: 'AbortError', message: 'cancel' }, cancel: false },
		{ name: 'a string', error: 'cancel', cancel: false },
		{ name: 'nothing', error: undefined, cancel: false },
		{ name: 'null', error: null, cancel: false }
	])('$name → $cancel', ({ error, cancel }) => {
		expect(isShareCancel(error)).toBe(cancel);
	});
});
