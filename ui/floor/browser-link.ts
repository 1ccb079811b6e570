/**
 * The floor page's way to the server that served it: the snapshot by `fetch`, the live stream as
 * server-sent events. Both carry the sharing session's token, which the page found in its address
 * fragment. Only what Safari on iOS 16 and Chrome on Android have is used.
 */
import type { Cancel } from '$lib/clock';
import { LIVE_EVENTS, type FloorLink, type LiveHandlers } from './floor-viewer.svelte';

/** A request the network swallowed counts as failed after this long, so the page tries again. */
export const FETCH_TIMEOUT_MS = 5000;

/** The session's token from the page address's fragment ("#t=…"); empty when there is none. */
export function tokenFromFragment(hash: string): string {
	return new URLSearchParams(hash.replace(/^#/, '')).get('t') ?? '';
}

export function browserLink(token: string): FloorLink {
	const query = `?t=${encodeURIComponent(token)}`;
	return {
		async fetchSnapshot() {
			const abort = new AbortController();
			const timer = setTimeout(() => abort.abort(), FETCH_TIMEOUT_MS);
			try {
				const response = await fetch(`/floor/snapshot${query}`, { cache: 'no-store', signal: abort.signal });
				const body: unknown = response.ok ? await response.json().catch(() => null) : null;
				return { status: response.status, body };
			} finally {
				clearTimeout(timer);
			}
		},
		openLive(handlers: LiveHandlers): Cancel {
			const source = new EventSource(`/floor/live${query}`);
			for (const name of LIVE_EVENTS) {
				source.addEventListener(name, (event) => handlers.event(name, String((event as MessageEvent).data ?? '')));
			}
			// The stream's own retry can't tell a refused token from a lost network; the page's can.
			source.onerror = () => {
				source.close();
				handlers.error();
			};
			return () => source.close();
		}
	};
}
