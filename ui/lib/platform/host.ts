/**
 * Which host the UI runs in: the desktop program, the mobile app, or a plain browser. This is
 * the one place that looks at the hosts' globals. Every answer is synchronous, has no side
 * effects, and falls back to the plain-browser answer when there is no page (prerendering).
 * `nativeHostRedirectScript` asks the same in a page's first script, before the UI has loaded.
 */
import { settings } from '$lib/settings';

export type DeviceKind = 'desktop' | 'ios' | 'android' | 'web';

type MobileSystem = 'ios' | 'android';

function pageWindow(): Window | undefined {
	return typeof window === 'undefined' ? undefined : window;
}

/** The desktop program's bridge object, or undefined outside the desktop program. */
export function desktopBridge(): QuilletDesktopBridge | undefined {
	const bridge: unknown = pageWindow()?.__QUILLET__;
	if (typeof bridge !== 'object' || bridge === null) return undefined;
	return typeof (bridge as { invoke?: unknown }).invoke === 'function'
		? (bridge as QuilletDesktopBridge)
		: undefined;
}

/** True inside the desktop program, which is recognised by the bridge object it injects. */
export function isDesktopShell(): boolean {
	return desktopBridge() !== undefined;
}

// The mobile host's object is foreign code: anything but a straight answer counts as "no".
function askMobileHost<K extends 'isNativeApp' | 'getPlatform'>(
	query: K
): ReturnType<QuilletMobileHost[K]> | undefined {
	const host: unknown = pageWindow()?.QuilletMobile;
	if (typeof host !== 'object' || host === null) return undefined;
	try {
		const ask: unknown = (host as Record<string, unknown>)[query];
		if (typeof ask !== 'function') return undefined;
		return ask.call(host) as ReturnType<QuilletMobileHost[K]>;
	} catch {
		return undefined;
	}
}

/** True inside the mobile app: its object is there and says, exactly, that it is native. */
export function isMobileShell(): boolean {
	return askMobileHost('isNativeApp') === true;
}

/** True in either native host, false in a plain browser. */
export function isNativeApp(): boolean {
	return isDesktopShell() || isMobileShell();
}

function mobileSystem(): MobileSystem | undefined {
	if (!isMobileShell()) return undefined;
	const reported: unknown = askMobileHost('getPlatform');
	return reported === 'ios' || reported === 'android' ? reported : undefined;
}

/** The word the product server knows this host by. */
export function platformWord(): string {
	if (isDesktopShell()) return settings.desktopPlatformWord;
	return mobileSystem() ?? 'web';
}

export function deviceKind(): DeviceKind {
	if (isDesktopShell()) return 'desktop';
	return mobileSystem() ?? 'web';
}

/**
 * A script statement that sets `var native` to whether the page runs in either host, exactly when
 * `isNativeApp` would say so; for the pages' head scripts, which run before the UI's modules.
 */
export const NATIVE_HOST_CHECK = `var desktop = window.__QUILLET__;
		var mobile = window.QuilletMobile;
		var native =
			(typeof desktop === 'object' && desktop !== null && typeof desktop.invoke === 'function') ||
			(typeof mobile === 'object' && mobile !== null && typeof mobile.isNativeApp === 'function' && mobile.isNativeApp() === true);`;

/**
 * A page's first script, for a page no native host may show: in either host (exactly when
 * `isNativeApp` would say so) it hides the page and replaces it with `target` before anything of
 * it is drawn; in a plain browser it does nothing.
 */
export function nativeHostRedirectScript(target: string): string {
	return `(function () {
	try {
		${NATIVE_HOST_CHECK}
		if (!native) return;
		document.documentElement.hidden = true;
		location.replace(${JSON.stringify(target)});
	} catch (e) {}
})();`;
}
