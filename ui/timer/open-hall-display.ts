/**
 * Opening the hall display from the timer screen. The desktop program opens its display window
 * through the shell, which keeps at most one and brings it to the front when asked again; a
 * browser opens the display route in a window of its own, remembered so that a second press
 * brings that one forward instead.
 */
import { invokeNative, isNativeApp } from '$lib/platform';

export const DISPLAY_ROUTE = '/display';
export const DISPLAY_WINDOW_NAME = 'quillet-display';
const DISPLAY_FEATURES = 'popup,width=1280,height=720';

export interface DisplayOpening {
	native: boolean;
	invoke: (key: 'plugin:window|open_display') => Promise<unknown>;
	openWindow: (url: string, name: string, features: string) => Window | null;
}

const pageOpening = (): DisplayOpening => ({
	native: isNativeApp(),
	invoke: (key) => invokeNative(key),
	openWindow: (url, name, features) => window.open(url, name, features)
});

let opened: Window | null = null;

export async function openHallDisplay(opening: DisplayOpening = pageOpening()): Promise<void> {
	if (opening.native) {
		try {
			await opening.invoke('plugin:window|open_display');
		} catch (error) {
			console.warn('[display] the shell did not open the display', error);
		}
		return;
	}
	if (opened && !opened.closed) {
		opened.focus();
		return;
	}
	opened = opening.openWindow(DISPLAY_ROUTE, DISPLAY_WINDOW_NAME, DISPLAY_FEATURES);
}
