/**
 * One camera scan: decode attempts on the scan square until the first text is found. An attempt
 * starts 100 ms after the previous one ends (at most ten a second); each looks at the picture as
 * seen and, when that finds nothing, mirrored. `stop` ends the attempts at once, before the camera
 * has finished closing, so only the first text ever counts.
 */
import type { Cancel, Clock } from '$lib/clock';
import { mirrored, type Pixels } from './scan-area';

export const ATTEMPT_GAP_MS = 100;

/** A running camera. */
export interface CameraFeed {
	/** The scan square of the current picture; null while there is no picture yet. */
	grab(): Pixels | null;
	/** Turns the camera off. */
	stop(): void;
}

export interface QrDecoder {
	/** The text of the first code found, or null. */
	decode(image: Pixels): Promise<string | null>;
}

export interface QrScanDeps {
	openCamera(): Promise<CameraFeed>;
	loadDecoder(): Promise<QrDecoder>;
	clock: Clock;
}

export class QrScan {
	readonly #deps: QrScanDeps;
	#stopped = false;
	#camera: CameraFeed | null = null;
	#next: Cancel | null = null;

	constructor(deps: QrScanDeps) {
		this.#deps = deps;
	}

	/**
	 * Starts the camera and the decoder; rejects when either can't start (the camera is then off).
	 * `onText` is called at most once, after the scan has stopped itself.
	 */
	async start(onText: (text: string) => void): Promise<void> {
		const camera = this.#deps.openCamera();
		const decoder = this.#deps.loadDecoder();
		// Whichever fails, a camera that did open must not stay on.
		camera.then((feed) => (this.#stopped ? stopQuietly(feed) : (this.#camera = feed))).catch(() => {});
		const [, found] = await Promise.all([camera, decoder]).catch(async (error: unknown) => {
			this.stop();
			throw error;
		});
		if (this.#stopped) return;
		this.#attempt(found, onText);
	}

	stop(): void {
		this.#stopped = true;
		this.#next?.();
		this.#next = null;
		const camera = this.#camera;
		this.#camera = null;
		if (camera) stopQuietly(camera);
	}

	async #attempt(decoder: QrDecoder, onText: (text: string) => void): Promise<void> {
		this.#next = null;
		const image = this.#camera?.grab() ?? null;
		let text: string | null = null;
		if (image) {
			text = await decodeQuietly(decoder, image);
			if (text === null && !this.#stopped) text = await decodeQuietly(decoder, mirrored(image));
		}
		if (this.#stopped) return;
		if (text !== null) {
			this.stop();
			onText(text);
			return;
		}
		this.#next = this.#deps.clock.after(ATTEMPT_GAP_MS, () => void this.#attempt(decoder, onText));
	}
}

function stopQuietly(camera: CameraFeed): void {
	try {
		camera.stop();
	} catch {
		// The camera may already be gone (unplugged, or ended by the system).
	}
}

async function decodeQuietly(decoder: QrDecoder, image: Pixels): Promise<string | null> {
	try {
		return await decoder.decode(image);
	} catch {
		return null;
	}
}
