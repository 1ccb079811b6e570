/**
 * The on-screen keyboard as the frame sees it: open or closed and its height, published on the
 * document root (attribute "data-keyboard", variable "--keyboard-height") for the layout.
 */
import type { Cancel, Clock } from '$lib/clock';
import { isActingEnter } from '$lib/enter-key';

export interface KeyboardState {
	open: boolean;
	height: number;
}

/** A viewport shrinking by more than this is taken for the keyboard. */
export const KEYBOARD_MIN_SHRINK = 150;
/** Focus leaving a field is measured a moment later, after the keyboard has moved. */
export const BLUR_SETTLE_MS = 50;

export function publishKeyboard(root: HTMLElement, state: KeyboardState): void {
	root.setAttribute('data-keyboard', state.open ? 'open' : 'closed');
	root.style.setProperty('--keyboard-height', `${Math.round(state.height)}px`);
}

export interface ViewportReadings {
	innerWidth(): number;
	innerHeight(): number;
	/** Height of the visual viewport. */
	viewportHeight(): number;
}

/**
 * Tells the keyboard from the visual viewport of a mobile browser. The baseline is the tallest
 * viewport seen at the current window width; a rotation (a new width) starts a new baseline.
 */
export class ViewportKeyboardTracker {
	#baselineHeight: number;
	#baselineWidth: number;
	#state: KeyboardState = { open: false, height: 0 };
	#pendingBlur: Cancel | null = null;

	constructor(
		private readonly viewport: ViewportReadings,
		private readonly clock: Clock,
		private readonly publish: (state: KeyboardState) => void
	) {
		this.#baselineHeight = viewport.innerHeight();
		this.#baselineWidth = viewport.innerWidth();
	}

	get state(): KeyboardState {
		return this.#state;
	}

	measure(): void {
		const width = this.viewport.innerWidth();
		const height = this.viewport.viewportHeight();
		if (width !== this.#baselineWidth) {
			this.#baselineWidth = width;
			this.#baselineHeight = this.viewport.innerHeight();
		} else if (height > this.#baselineHeight) {
			this.#baselineHeight = height;
		}
		const shrink = Math.max(0, this.#baselineHeight - height);
		const next = shrink > KEYBOARD_MIN_SHRINK ? { open: true, height: shrink } : { open: false, height: 0 };
		if (next.open === this.#state.open && next.height === this.#state.height) return;
		this.#state = next;
		this.publish(next);
	}

	focusLost(): void {
		this.#pendingBlur?.();
		this.#pendingBlur = this.clock.after(BLUR_SETTLE_MS, () => {
			this.#pendingBlur = null;
			this.measure();
		});
	}

	dispose(): void {
		this.#pendingBlur?.();
		this.#pendingBlur = null;
	}
}

const SINGLE_LINE_TYPES = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number']);

/**
 * Enter in a single-line field ends the input there (it never interrupts a text conversion); in a
 * form it submits the form first, through the form's own submit handler, so a page that acts on
 * Enter listens for the submission alone. The browser's own submission is held back: blurring the
 * field would stop it in some engines and not in others.
 */
export function blurSingleLineFieldOnEnter(event: KeyboardEvent): void {
	if (!isActingEnter(event)) return;
	const field = event.target as Partial<HTMLInputElement> | null;
	if (field?.tagName !== 'INPUT' || !SINGLE_LINE_TYPES.has(field.type ?? '')) return;
	const form = field.form;
	if (form) {
		event.preventDefault();
		form.requestSubmit();
	}
	field.blur?.();
}

export interface KeyboardHandlingOptions {
	mobileBrowser: boolean;
	clock: Clock;
}

/** Starts the keyboard handling of the frame; returns its teardown. */
export function installKeyboardHandling(
	win: Window,
	{ mobileBrowser, clock }: KeyboardHandlingOptions
): () => void {
	const root = win.document.documentElement;
	const stops: (() => void)[] = [];
	const onOpen = () => {
		win.requestAnimationFrame(() => {
			const focused = win.document.activeElement;
			if (focused instanceof HTMLElement && focused !== win.document.body) {
				focused.scrollIntoView({ block: 'center', behavior: 'smooth' });
			}
		});
	};
	publishKeyboard(root, { open: false, height: 0 });

	win.document.addEventListener('keydown', blurSingleLineFieldOnEnter);
	stops.push(() => win.document.removeEventListener('keydown', blurSingleLineFieldOnEnter));

	const viewport = win.visualViewport;
	if (mobileBrowser && viewport) {
		const tracker = new ViewportKeyboardTracker(
			{
				innerWidth: () => win.innerWidth,
				innerHeight: () => win.innerHeight,
				viewportHeight: () => viewport.height
			},
			clock,
			(state) => {
				publishKeyboard(root, state);
				if (state.open) onOpen();
			}
		);
		const onResize = () => tracker.measure();
		const onFocusOut = () => tracker.focusLost();
		viewport.addEventListener('resize', onResize);
		win.document.addEventListener('focusout', onFocusOut);
		stops.push(() => {
			viewport.removeEventListener('resize', onResize);
			win.document.removeEventListener('focusout', onFocusOut);
			tracker.dispose();
		});
	}
	return () => {
		for (const stop of stops) stop();
	};
}
