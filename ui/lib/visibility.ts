/**
 * Whether the page can be seen, behind one seam: what only draws (clocks, counters) stops while
 * the window is hidden or minimised and catches up when it is shown again.
 */
import type { Cancel } from './clock';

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
