/**
 * The run's one notification controller, wired to the host the page runs in.
 */
import { systemClock } from '$lib/clock';
import { isDesktopShell, isMobileShell, mobilePlugins } from '$lib/platform';
import { extendedTables, readRulingLogText } from './extension-board';
import { AlertTone } from './alert-tone';
import { DesktopAlertScheduler } from './desktop-scheduler';
import { ExtendedTableFeed } from './extended-tables';
import type { HostKind } from './firing-check';
import type { AlertScheduler } from './hand-over';
import { keepAwake } from './keep-awake';
import { MobileAlertScheduler } from './mobile-scheduler';
import { NotificationController, type VisibleAgainSignals } from './notification-controller.svelte';
import { NotificationSettings } from './notification-settings.svelte';
import { hostPermission } from './permission';
import { timerStore } from './timer-store.svelte';
import { WebAlertScheduler } from './web-scheduler';

export function currentHost(): HostKind {
	if (isDesktopShell()) return 'desktop';
	return isMobileShell() ? 'mobile' : 'browser';
}

const pageVisibleAgain: VisibleAgainSignals = (visible) => {
	if (typeof document === 'undefined' || typeof window === 'undefined') return () => {};
	const onVisibility = () => {
		if (document.visibilityState === 'visible') visible();
	};
	const onShow = () => visible();
	document.addEventListener('visibilitychange', onVisibility);
	window.addEventListener('pageshow', onShow);
	return (): void => {
		document.removeEventListener('visibilitychange', onVisibility);
		window.removeEventListener('pageshow', onShow);
	};
};

/** One scheduler per host kind, chosen once for the run. */
function createScheduler(host: HostKind): AlertScheduler {
	if (host === 'desktop') return new DesktopAlertScheduler(systemClock);
	const notifications = host === 'mobile' ? mobilePlugins().notifications : undefined;
	// A mobile app without its notification plugin can only do what a page can.
	return notifications ? new MobileAlertScheduler(notifications, systemClock) : new WebAlertScheduler(systemClock);
}

function vibrate(type: 'success' | 'warning'): void {
	mobilePlugins()
		.haptics?.notification({ type })
		.catch(() => {});
}

let tone: AlertTone | undefined;

/** The alert tone of the run; the start button primes it. */
export function alertTone(): AlertTone {
	tone ??= new AlertTone();
	return tone;
}

let feed: ExtendedTableFeed | undefined;

/** The round's extended tables from the stored ruling log, shared by the alerts and the board. */
export function extendedTableFeed(): ExtendedTableFeed {
	feed ??= new ExtendedTableFeed(systemClock, () => readRulingLogText(), extendedTables);
	return feed;
}

let shared: NotificationController | undefined;

function createController(): NotificationController {
	const host = currentHost();
	return new NotificationController({
		clock: systemClock,
		timer: timerStore(),
		settings: new NotificationSettings({ permission: hostPermission(mobilePlugins().notifications) }),
		host,
		createScheduler: () => createScheduler(host),
		tone: alertTone(),
		vibrate,
		holds: keepAwake(),
		visibleAgain: pageVisibleAgain,
		extendedTables: extendedTableFeed()
	});
}

/** The run's one controller, built on first use for the host the page runs in. */
export function notificationController(): NotificationController {
	shared ??= createController();
	return shared;
}
