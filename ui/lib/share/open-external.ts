/** Opens an address outside the app: the default browser on the desktop. */
import { invokeNative, isDesktopShell, isMobileShell } from '$lib/platform';
import { mobileInAppBrowser } from '$lib/platform/mobile-share';

function openInNewBrowsingContext(url: string): void {
	try {
		window.open(url, '_blank', 'noopener');
	} catch {
		// A page that may not open windows has nowhere else to send the address.
	}
}

/** Opens an absolute address outside the app. Never rejects: a failure only reaches the console. */
export async function openExternal(url: string): Promise<void> {
	if (typeof window === 'undefined') return;
	if (isDesktopShell()) {
		try {
			await invokeNative('plugin:opener|open_url', { url });
		} catch (error) {
			console.warn('[external-link] opener failed', error);
		}
		return;
	}
	if (isMobileShell()) {
		const browser = mobileInAppBrowser();
		if (browser) {
			try {
				await browser.open(url);
				return;
			} catch {
				// Falls through to a new browsing context, as in a plain browser.
			}
		}
	}
	openInNewBrowsingContext(url);
}
