/**
 * The platform download page's own run: read the release manifest, and, unless the visitor asked
 * for no automatic start, move on to the file a moment after the manifest has answered.
 */
import type { Clock } from '$lib/clock';
import { fileUrlFor, followLatestRelease, type ReleaseManifest, type ReleasePlatform } from '$lib/product-site';

export const AUTO_START_DELAY_MS = 800;

/** Auto-start is on unless the address asks "nostart=1". */
export function autoStartWanted(search: string): boolean {
	return new URLSearchParams(search).get('nostart') !== '1';
}

export interface DownloadStartDeps {
	clock: Pick<Clock, 'after'>;
	fetchRelease(): Promise<ReleaseManifest | null>;
	/** The manifest has answered (none included). */
	onRelease(manifest: ReleaseManifest | null): void;
	/** Marks the download as started and sends the page to the file. */
	start(url: string): void;
}

/** Runs the page; the returned stop (leaving the page) cancels a start not yet made. */
export function runDownloadPage(platform: ReleasePlatform, autoStart: boolean, deps: DownloadStartDeps): () => void {
	let cancelWait: (() => void) | undefined;
	const stop = followLatestRelease((manifest) => {
		deps.onRelease(manifest);
		if (!autoStart) return;
		cancelWait = deps.clock.after(AUTO_START_DELAY_MS, () => deps.start(fileUrlFor(manifest, platform)));
	}, deps.fetchRelease);
	return () => {
		stop();
		cancelWait?.();
	};
}
