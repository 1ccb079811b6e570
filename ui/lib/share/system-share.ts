/** The host's own share sheet: the mobile app's, or the web view's Web Share facility. */
import { isMobileShell } from '$lib/platform';
import { mobileShareSheet } from '$lib/platform/mobile-share';
import { copyText } from './clipboard';

/** The title the mobile share sheet shows. */
export const SHARE_SHEET_TITLE = 'クイレット';

interface WebShare {
	share(data: { text: string }): Promise<void>;
}

function webShare(): WebShare | undefined {
	const page = (globalThis as { navigator?: unknown }).navigator;
	if (typeof page !== 'object' || page === null) return undefined;
	const share: unknown = (page as { share?: unknown }).share;
	if (typeof share !== 'function') return undefined;
	// Called on the navigator itself: the facility refuses any other receiver.
	return { share: (data) => share.call(page, data) as Promise<void> };
}

export function canUseSystemShare(): boolean {
	return isMobileShell() || webShare() !== undefined;
}

function isErrorObject(value: unknown): value is Error {
	if (value instanceof Error) return true;
	return typeof DOMException === 'function' && value instanceof DOMException;
}

/** True for an error that says the user closed the share sheet without sharing. */
export function isShareCancel(error: unknown): boolean {
	if (!isErrorObject(error)) return false;
	try {
		if (error.name === 'AbortError') return true;
		const message = typeof error.message === 'string' ? error.message.toLowerCase() : '';
		return message.includes('cancel') || message.includes('dismiss');
	} catch {
		return false;
	}
}

async function settled(share: () => Promise<void>): Promise<boolean> {
	try {
		await share();
		return true;
	} catch (error) {
		return isShareCancel(error);
	}
}

/**
 * Shares the text through the host's sheet, with a copy on the clipboard first. True when it was
 * shared or the user cancelled the sheet; false when there is no sheet or sharing failed.
 */
export async function shareViaSystem(text: string): Promise<boolean> {
	await copyText(text);
	const sheet = isMobileShell() ? mobileShareSheet() : undefined;
	if (sheet) return settled(() => sheet.share(text, SHARE_SHEET_TITLE));
	const web = webShare();
	if (web) return settled(() => web.share({ text }));
	return false;
}
