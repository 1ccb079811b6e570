import { JSDOM, VirtualConsole } from 'jsdom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installLinkInterception } from './link-interception';

const PAGE = `
<a id="web" href="https://example.com/rules"><span id="inside"><b id="deep">規約</b></span></a>
<a id="plain-http" href="http://example.com/old">old</a>
<a id="relative" href="/download">download</a>
<a id="hash" href="#top">top</a>
<a id="mail" href="mailto:judge@example.com">mail</a>
<a id="empty" href="">empty</a>
<a id="no-href">no href</a>
<p id="outside">text</p>
`;

let dom: JSDOM;
let invoke: ReturnType<typeof vi.fn>;

beforeEach(() => {
	// A quiet console: jsdom reports every navigation it does not perform.
	dom = new JSDOM(PAGE, { url: 'app://localhost/app', virtualConsole: new VirtualConsole() });
	invoke = vi.fn(async () => null);
	vi.stubGlobal('window', { __QUILLET__: { invoke } });
});

afterEach(() => {
	vi.unstubAllGlobals();
});

function click(id: string, init: MouseEventInit = {}): MouseEvent {
	const event = new dom.window.MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
	dom.window.document.getElementById(id)?.dispatchEvent(event);
	return event;
}

async function opened(): Promise<unknown[]> {
	await Promise.resolve();
	return invoke.mock.calls.map(([, args]) => (args as { url: string }).url);
}

describe('link interception in the desktop program', () => {
	it.each([
		{ name: 'a link', id: 'web', url: 'https://example.com/rules' },
		{ name: 'an element nested inside a link', id: 'deep', url: 'https://example.com/rules' },
		{ name: 'an http link', id: 'plain-http', url: 'http://example.com/old' }
	])('sends a plain click on $name to the default browser', async ({ id, url }) => {
		installLinkInterception(dom.window.document);
		const event = click(id);
		expect(event.defaultPrevented).toBe(true);
		expect(await opened()).toEqual([url]);
		expect(invoke).toHaveBeenCalledWith('plugin:opener|open_url', { url });
	});

	it.each([
		{ name: 'Command held', init: { metaKey: true } },
		{ name: 'Control held', init: { ctrlKey: true } },
		{ name: 'Shift held', init: { shiftKey: true } },
		{ name: 'Alt held', init: { altKey: true } },
		{ name: 'the middle button', init: { button: 1 } },
		{ name: 'the secondary button', init: { button: 2 } }
	])('leaves a click with $name alone', async ({ init }) => {
		installLinkInterception(dom.window.document);
		const event = click('inside', init);
		expect(event.defaultPrevented).toBe(false);
		expect(await opened()).toEqual([]);
	});

	it.each([
		{ name: 'a relative link', id: 'relative' },
		{ name: 'a fragment link', id: 'hash' },
		{ name: 'a mail link', id: 'mail' },
		{ name: 'an empty href', id: 'empty' },
		{ name: 'a link without href', id: 'no-href' },
		{ name: 'no link at all', id: 'outside' }
	])('leaves $name to the web view', async ({ id }) => {
		installLinkInterception(dom.window.document);
		expect(click(id).defaultPrevented).toBe(false);
		expect(await opened()).toEqual([]);
	});

	it('leaves a click whose default an earlier handler cancelled', async () => {
		dom.window.document.getElementById('web')?.addEventListener('click', (event) => event.preventDefault());
		installLinkInterception(dom.window.document);
		click('inside');
		expect(await opened()).toEqual([]);
	});

	it('stops when removed, and one removal leaves another installation working', async () => {
		const removeFirst = installLinkInterception(dom.window.document);
		const removeSecond = installLinkInterception(dom.window.document);
		removeFirst();
		click('web');
		expect(await opened()).toHaveLength(1);
		removeSecond();
		invoke.mockClear();
		expect(click('web').defaultPrevented).toBe(false);
		expect(await opened()).toEqual([]);
	});
});

describe('link interception elsewhere', () => {
	it.each([
		{ name: 'a plain browser', page: { open: vi.fn() } },
		{ name: 'the mobile app', page: { QuilletMobile: { isNativeApp: () => true, getPlatform: () => 'ios' }, open: vi.fn() } }
	])('installs nothing in $name', async ({ page }) => {
		vi.stubGlobal('window', page);
		const remove = installLinkInterception(dom.window.document);
		expect(click('web').defaultPrevented).toBe(false);
		expect(page.open).not.toHaveBeenCalled();
		expect(() => remove()).not.toThrow();
	});
});
