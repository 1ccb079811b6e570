/**
 * The hall display window as a whole: it follows the stored round and the stored theme, hides
 * the pointer when it rests, and in a browser toggles full screen on F11 or a double click (the
 * desktop program's display window is full screen by itself).
 */
import { systemClock, type Clock } from '$lib/clock';
import { isNativeApp } from '$lib/platform';
import { pageStore, type KeyValueStore } from '$lib/storage';
import { pageStoreEvents, type StoreEvents } from '$lib/store-events';
import { documentVisibility, type PageVisibility } from '$lib/visibility';
import { THEME_KEY, applyTheme, readTheme } from '$lib/theme';
import { toggleDocumentFullscreen } from './fullscreen';
import { HallFollower } from './hall-follower.svelte';
import { IdleCursor } from './idle-cursor.svelte';

export interface HallPageOptions {
	clock: Clock;
	store: KeyValueStore | null;
	events: StoreEvents;
	visibility: PageVisibility;
	/** The desktop program's own display window, rather than a browser window. */
	native: boolean;
	applyStoredTheme: () => void;
	toggleFullscreen: () => void;
}

const pageOptions = (): HallPageOptions => ({
	clock: systemClock,
	store: pageStore(),
	events: pageStoreEvents,
	visibility: documentVisibility,
	native: isNativeApp(),
	applyStoredTheme: () => applyTheme(readTheme()),
	toggleFullscreen: () => toggleDocumentFullscreen()
});

export class HallPage {
	readonly follower: HallFollower;
	readonly cursor: IdleCursor;
	readonly #options: HallPageOptions;

	constructor(options: HallPageOptions = pageOptions()) {
		this.#options = options;
		// Only reads the store: the main window holds the timer and sends every alert.
		this.follower = new HallFollower(options);
		this.cursor = new IdleCursor(options.clock);
	}

	/** Starts following; the returned stop ends it when the window closes. */
	start(): () => void {
		const stopFollowing = this.follower.start();
		const stopTheme = this.#options.events((key) => {
			if (key === THEME_KEY || key === null) this.#options.applyStoredTheme();
		});
		this.cursor.moved();
		return () => {
			stopFollowing();
			stopTheme();
			this.cursor.stop();
		};
	}

	key(event: Pick<KeyboardEvent, 'key' | 'preventDefault'>): void {
		if (this.#options.native || event.key !== 'F11') return;
		event.preventDefault();
		this.#options.toggleFullscreen();
	}

	doubleClicked(): void {
		if (!this.#options.native) this.#options.toggleFullscreen();
	}
}
