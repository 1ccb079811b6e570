/**
 * What the browser's user-agent text tells about the device. Only the plain-browser edition
 * needs this: the mobile-browser layout hints and the download pages' suggestion.
 */
import { isMobileShell } from './host';

/** The parts of `navigator` these rules read; `navigator` itself fits. */
export interface UserAgentInfo {
	readonly userAgent?: string;
	readonly maxTouchPoints?: number;
}

export type UserAgentOs = 'ios' | 'android' | 'macos' | 'windows' | 'linux' | 'other';

function currentAgent(): UserAgentInfo | undefined {
	return typeof navigator === 'undefined' ? undefined : navigator;
}

/** True for a phone or tablet browser; never under the mobile app, which is not a browser. */
export function isMobileBrowser(agent: UserAgentInfo | undefined = currentAgent()): boolean {
	if (isMobileShell()) return false;
	const text = agent?.userAgent;
	if (typeof text !== 'string' || text === '') return false;
	return /iPhone|iPad|iPod/.test(text) || /android/i.test(text);
}

/** The operating system to suggest a download for. */
export function osFromUserAgent(agent: UserAgentInfo | undefined = currentAgent()): UserAgentOs {
	const text = agent?.userAgent;
	if (typeof text !== 'string' || text === '') return 'other';
	if (/iphone|ipad|ipod/i.test(text)) return 'ios';
	if (/android/i.test(text)) return 'android';
	if (/macintosh|mac os x/i.test(text)) {
		// iPads present themselves as a Mac by default; only the touch screen gives them away.
		const touchPoints = agent?.maxTouchPoints;
		return typeof touchPoints === 'number' && touchPoints > 1 ? 'ios' : 'macos';
	}
	if (/windows nt|win64|windows/i.test(text)) return 'windows';
	// Android names Linux too, but was answered above; Chrome OS names neither.
	if (/linux/i.test(text)) return 'linux';
	return 'other';
}
