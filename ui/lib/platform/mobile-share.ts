/**
 * The mobile app's in-app browser and system share sheet. The app puts them on its host object as
 * `browser` (with `open({ url })`) and `share` (with `share({ text, title })`). That object is
 * foreign code: a facility counts only when its method is a function, and each call is made on the
 * facility itself with a synchronous throw turned into a rejection. A rejection's reason is passed
 * on as it is, so that callers can tell a cancelled sheet from a failure.
 */
import { isMobileShell } from './host';

export interface MobileInAppBrowser {
	open(url: string): Promise<void>;
}

export interface MobileShareSheet {
	/** Rejects when the user cancels the sheet or sharing fails. */
	share(text: string, title: string): Promise<void>;
}

function readMember(owner: unknown, name: string): unknown {
	if ((typeof owner !== 'object' && typeof owner !== 'function') || owner === null) return undefined;
	try {
		return (owner as Record<string, unknown>)[name];
	} catch {
		return undefined;
	}
}

/** The facility's method bound to the facility, or undefined when the app does not offer it. */
function hostMethod(facilityName: string, methodName: string): ((options: object) => Promise<void>) | undefined {
	if (typeof window === 'undefined' || !isMobileShell()) return undefined;
	const facility = readMember(window.QuilletMobile, facilityName);
	const method = readMember(facility, methodName);
	if (typeof method !== 'function') return undefined;
	return async (options) => {
		await method.call(facility, options);
	};
}

/** The in-app browser; undefined outside the mobile app or when the app has none. */
export function mobileInAppBrowser(): MobileInAppBrowser | undefined {
	const open = hostMethod('browser', 'open');
	return open && { open: (url) => open({ url }) };
}

/** The system share sheet; undefined outside the mobile app or when the app has none. */
export function mobileShareSheet(): MobileShareSheet | undefined {
	const share = hostMethod('share', 'share');
	return share && { share: (text, title) => share({ text, title }) };
}
