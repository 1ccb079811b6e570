/**
 * The update banner above the page: 5 s after it is first shown it checks once (desktop or
 * Android path) and, when a newer version exists, offers it until dismissed. Failures are silent.
 */
import type { Cancel, Clock } from '$lib/clock';
import type { AndroidCheckResult } from './android';
import type { DesktopCheckResult, DownloadProgress } from './desktop';
import type { UpdateKind } from './kind';

export const BANNER_CHECK_DELAY_MS = 5000;

export interface BannerDeps {
	clock: Clock;
	desktopAvailable: boolean;
	androidApplies: boolean;
	checkDesktop: () => Promise<DesktopCheckResult>;
	checkAndroid: () => Promise<AndroidCheckResult>;
	installDesktop: (onProgress: (progress: DownloadProgress) => void) => Promise<boolean>;
	openAndroidDownload: () => Promise<void>;
}

export class UpdateBanner {
	kind: UpdateKind | null = $state(null);
	version = $state('');
	dismissed = $state(false);
	installing = $state(false);
	progress: DownloadProgress | null = $state(null);

	readonly #deps: BannerDeps;
	#started = false;

	constructor(deps: BannerDeps) {
		this.#deps = deps;
	}

	get shown(): boolean {
		return this.kind !== null && !this.dismissed;
	}

	get text(): string {
		return this.kind === 'android'
			? `新しいバージョン v${this.version} があります`
			: `新しいバージョン v${this.version} が利用できます`;
	}

	/** Arms the one check; the returned function cancels it if the banner goes away first. */
	start(): Cancel {
		const { desktopAvailable, androidApplies, clock } = this.#deps;
		if (this.#started || (!desktopAvailable && !androidApplies)) return () => {};
		this.#started = true;
		return clock.after(BANNER_CHECK_DELAY_MS, () => void this.#check());
	}

	async #check(): Promise<void> {
		if (this.#deps.desktopAvailable) {
			const result = await this.#deps.checkDesktop();
			if (result.status === 'available') this.#offer('desktop', result.update.version);
		} else {
			const result = await this.#deps.checkAndroid();
			if (result.status === 'available') this.#offer('android', result.version);
		}
	}

	#offer(kind: UpdateKind, version: string): void {
		this.kind = kind;
		this.version = version;
	}

	/** "更新": installs and restarts; on failure the banner closes. */
	async update(): Promise<void> {
		if (this.installing || this.kind !== 'desktop') return;
		this.installing = true;
		this.progress = null;
		try {
			const installed = await this.#deps.installDesktop((progress) => (this.progress = progress));
			if (!installed) this.dismissed = true;
		} finally {
			this.installing = false;
		}
	}

	/** "ダウンロード": the download page outside the app, then the banner closes. */
	async download(): Promise<void> {
		await this.#deps.openAndroidDownload();
		this.dismissed = true;
	}

	dismiss(): void {
		this.dismissed = true;
	}
}
