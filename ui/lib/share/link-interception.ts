/**
 * In the desktop program, plain primary clicks on web links open the default browser instead of
 * replacing the app's page. Clicks on links that target a new window, or made with Control or
 * Shift held, are already sent there by the shell's own window-level listener, which skips
 * clicks whose default action was cancelled; this listener runs before it, on the document.
 */
import { isDesktopShell } from '$lib/platform';
import { openExternal } from './open-external';
import { absoluteWebUrl } from './web-url';

const PRIMARY_BUTTON = 0;

function nearestLinkHref(target: EventTarget | null): string | undefined {
	const node = target as (Node & Partial<Pick<Element, 'closest'>>) | null;
	if (!node || typeof node !== 'object') return undefined;
	// A click can land on a text node, which has no `closest`.
	const element = typeof node.closest === 'function' ? (node as Element) : node.parentElement;
	return element?.closest('a[href], area[href]')?.getAttribute('href') ?? undefined;
}

function handleClick(event: Event): void {
	const click = event as MouseEvent;
	if (click.defaultPrevented || click.button !== PRIMARY_BUTTON) return;
	if (click.metaKey || click.ctrlKey || click.shiftKey || click.altKey) return;
	const href = nearestLinkHref(click.target);
	if (!href) return;
	const url = absoluteWebUrl(href);
	if (!url) return;
	click.preventDefault();
	void openExternal(url);
}

/**
 * Starts the interception in the desktop program; elsewhere does nothing. Returns the function
 * that stops it.
 */
export function installLinkInterception(target: Document | undefined = globalThis.document): () => void {
	if (!target || !isDesktopShell()) return () => {};
	// A listener of its own per call, so that one removal cannot take away another's.
	const listener = (event: Event) => handleClick(event);
	target.addEventListener('click', listener);
	return () => target.removeEventListener('click', listener);
}
