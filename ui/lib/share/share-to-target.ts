/** Hands a text to one messaging service: onto the clipboard first, then the service opens. */
import { isDesktopShell } from '$lib/platform';
import { copyText } from './clipboard';
import { openExternal } from './open-external';
import { openingPageHtml } from './opening-page';
import type { ShareTarget } from './targets';

/**
 * The desktop program opens the service's web front end in the default browser. A browser
 * window gets the opening page, which tries the service's app first; a blocked window means
 * nothing more happens, the text being on the clipboard already.
 */
export async function shareToTarget(target: ShareTarget, text: string): Promise<void> {
	await copyText(text);
	const appAddress = target.appAddress(text);
	const webAddress = target.webAddress(text);
	if (isDesktopShell()) {
		await openExternal(webAddress);
		return;
	}
	if (typeof window === 'undefined') return;
	try {
		const opened = window.open('about:blank', '_blank');
		if (!opened) return;
		opened.document.write(openingPageHtml(target, appAddress, webAddress));
		opened.document.close();
	} catch {
		// A window we may not write into is left as it is.
	}
}
