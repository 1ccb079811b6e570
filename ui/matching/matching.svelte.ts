/**
 * The pairings page: one saved https address, typed or scanned, opened outside the app. Only the
 * address is stored; the view, the typed text and the message start afresh on every visit. A scan
 * holds the "qr-scan" keep-awake reason and the camera from its start until it ends, whichever
 * way it ends.
 */
import { isHttpsUrl } from '$lib/share/web-url';
import type { KeyValueStore } from '$lib/storage';
import type { KeepAwakeReason } from 'ui/timer/keep-awake';
import { loadSavedUrl, removeSavedUrls, saveUrl, sharedText } from './matching-url';

export type MatchingView = 'input' | 'scanning' | 'ready';

export const HTTPS_ERROR = 'https:// で始まる有効なURLを入力してください。';
export const CAMERA_ERROR = 'カメラにアクセスできませんでした。カメラの権限を確認してください。';

/** A camera scan as the page sees it. */
export interface Scan {
	/** Rejects when the camera or the decoder can't start. */
	start(onText: (text: string) => void): Promise<void>;
	stop(): void;
}

export interface MatchingDeps {
	store?: KeyValueStore | null;
	keepAwake: {
		acquire(reason: KeepAwakeReason): Promise<void>;
		release(reason: KeepAwakeReason): Promise<void>;
	};
	/** Opens the address outside the app; never rejects. */
	openExternal(url: string): Promise<void> | void;
	/** Resolves once the scanning view, with its camera area, is on screen. */
	viewShown(): Promise<void>;
	/** A new scan on the camera area now on screen. */
	createScan(): Scan;
}

export class Matching {
	/** What the address field holds; it is kept only once loaded. */
	typedText = $state('');
	#view: MatchingView = $state('input');
	#savedUrl = $state('');
	#error = $state('');

	readonly #deps: MatchingDeps;
	#scan: Scan | null = null;
	#scanning = false;
	#holding = false;

	constructor(deps: MatchingDeps) {
		this.#deps = deps;
		const stored = loadSavedUrl(deps.store);
		// A stored value that is no https address stays in the store until the next save or reset.
		if (stored && isHttpsUrl(stored)) {
			this.#savedUrl = stored;
			this.#view = 'ready';
		}
	}

	get view(): MatchingView {
		return this.#view;
	}

	get savedUrl(): string {
		return this.#savedUrl;
	}

	get error(): string {
		return this.#error;
	}

	get sharedText(): string {
		return this.savedUrl ? sharedText(this.savedUrl) : '';
	}

	acceptUrl(text: string): void {
		if (!isHttpsUrl(text)) {
			this.#error = HTTPS_ERROR;
			this.#view = this.#restingView();
			return;
		}
		this.#error = '';
		this.#savedUrl = text;
		saveUrl(text, this.#deps.store);
		this.#view = 'ready';
	}

	/** The Load button and Enter in the address field. */
	load(): void {
		const text = this.typedText.trim();
		if (text) this.acceptUrl(text);
	}

	async startScan(): Promise<void> {
		this.stopScan();
		this.#error = '';
		this.#view = 'scanning';
		this.#scanning = true;
		await this.#deps.viewShown();
		// Cancelled, reset or left before the camera area was even shown.
		if (!this.#scanning) return;
		this.#holding = true;
		void this.#deps.keepAwake.acquire('qr-scan');
		const scan = this.#deps.createScan();
		this.#scan = scan;
		try {
			await scan.start((text) => {
				if (this.#scan !== scan) return;
				this.stopScan();
				this.acceptUrl(text);
			});
		} catch {
			if (this.#scan !== scan) return;
			this.stopScan();
			this.#error = CAMERA_ERROR;
			this.#view = this.#restingView();
		}
	}

	/** Ends a running scan, if any; the camera goes off and the hold is released. */
	stopScan(): void {
		this.#scanning = false;
		const scan = this.#scan;
		this.#scan = null;
		if (this.#holding) {
			this.#holding = false;
			void this.#deps.keepAwake.release('qr-scan');
		}
		scan?.stop();
	}

	cancelScan(): void {
		this.stopScan();
		this.#view = this.#restingView();
	}

	open(): void {
		if (this.savedUrl) void this.#deps.openExternal(this.savedUrl);
	}

	reset(): void {
		this.stopScan();
		removeSavedUrls(this.#deps.store);
		this.#savedUrl = '';
		this.typedText = '';
		this.#error = '';
		this.#view = 'input';
	}

	/** The page is left. */
	dispose(): void {
		this.stopScan();
	}

	#restingView(): MatchingView {
		return this.savedUrl ? 'ready' : 'input';
	}
}
