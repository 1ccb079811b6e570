/**
 * Whether the page can be seen, behind one seam: what only draws (clocks, counters) stops while
 * the window is hidden or minimised and catches up when it is shown again.
 */
import type { Cancel, Clock } from './clock';

export interface PageVisibility {
	visible(): boolean;
	/** Calls `changed` whenever the page is hidden or shown; returns the unsubscribe. */
	subscribe(changed: () => void): Cancel;
}

export const documentVisibility: PageVisibility = {
	visible: () => typeof document === 'undefined' || document.visibilityState !== 'hidden',
	subscribe(changed) {
		if (typeof document === 'undefined') return () => {};
		document.addEventListener('visibilitychange', changed);
		return () => document.removeEventListener('visibilitychange', changed);
	}
};

/**
 * Calls `look` every `periodMs` while the page is shown, and at once whenever it is shown (or
 * already is at the start); nothing runs while it is hidden. Returns the stop.
 */
export function pollWhileVisible(clock: Clock, visibility: PageVisibility, periodMs: number, look: () => void): Cancel {
	let stopPoll: Cancel | null = null;
	const follow = () => {
		stopPoll?.();
		stopPoll = null;
		if (!visibility.visible()) return;
		look();
		stopPoll = clock.every(periodMs, look);
	};
	follow();
	const stopFollowing = visibility.subscribe(follow);
	return () => {
		stopFollowing();
		stopPoll?.();
		stopPoll = null;
	};
}
