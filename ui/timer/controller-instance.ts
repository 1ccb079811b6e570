/**
 * The run's one notification controller, wired to the host the page runs in.
 */
import { systemClock } from '$lib/clock';
import { isDesktopShell, isMobileShell } from '$lib/platform';
import { AlertTone } from './alert-tone';
import { DesktopAlertScheduler } from './desktop-scheduler';
import type { HostKind } from './firing-check';
import { NotificationController, type VisibleAgainSignals } from './notification-controller.svelte';
import { NotificationSettings } from './notification-settings.svelte';
import { timerStore } from './timer-store.svelte';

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

let tone: AlertTone | undefined;

/** The alert tone of the run; the start button primes it. */
export function alertTone(): AlertTone {
	tone ??= new AlertTone();
	return tone;
}

let shared: NotificationController | undefined;

export function notificationController(): NotificationController {
	shared ??= new NotificationController({
		clock: systemClock,
		timer: timerStore(),
		settings: new NotificationSettings(),
		host: currentHost(),
		createScheduler: () => new DesktopAlertScheduler(systemClock),
		tone: alertTone(),
		vibrate: () => {},
		holds: { acquire: async () => {}, release: async () => {} },
		visibleAgain: pageVisibleAgain
	});
	return shared;
}
