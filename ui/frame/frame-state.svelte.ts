/**
 * Which page the frame shows and how the user got there, plus the frame's layout state. Nothing
 * here is stored: a reload starts again from the `page` query value with an empty history.
 */
import { DOCKED_MIN_WIDTH, WIDE_MIN_WIDTH } from './breakpoints';
import { pageFromQuery, type PageId } from './pages';
import type { Theme } from '$lib/theme';

export interface FrameStart {
	/** The `page` query value of the page address, if any. */
	page?: string | null;
	/** The window's width in CSS pixels. */
	width: number;
	/** Whether the first-run onboarding was finished or skipped before. */
	onboardingCompleted: boolean;
	/** The theme already on the page (the early theme script put it there). */
	theme?: Theme;
}

export class FrameState {
	current: PageId = $state('timer');
	history: PageId[] = $state([]);
	/** The window is wide enough for the sidebar to be a column of the layout. */
	docked = $state(false);
	/** The window is wide enough for the sidebar at all (otherwise header and tab bar). */
	wide = $state(true);
	sidebarCollapsed = $state(true);
	contactOpen = $state(false);
	onboardingShown = $state(false);
	theme: Theme = $state('light');

	/** Close functions of the dialogs that are open now, the latest last. */
	#openDialogs: (() => void)[] = [];

	constructor(start: FrameStart) {
		this.current = pageFromQuery(start.page);
		this.docked = start.width >= DOCKED_MIN_WIDTH;
		this.wide = start.width >= WIDE_MIN_WIDTH;
		this.sidebarCollapsed = !this.docked;
		this.onboardingShown = !start.onboardingCompleted;
		this.theme = start.theme ?? 'light';
	}

	/** The sidebar lies over the content rather than beside it. */
	get overlay(): boolean {
		return this.wide && !this.docked;
	}

	selectPage(id: PageId): void {
		if (id === this.current) return;
		this.history.push(this.current);
		this.current = id;
	}

	toggleSettings(): void {
		if (this.current === 'settings') {
			this.#leaveSettings();
			return;
		}
		this.history.push(this.current);
		this.current = 'settings';
	}

	/** One step back through the history; false when there is nowhere to go. */
	goBack(): boolean {
		const previous = this.history.pop();
		if (previous === undefined) return false;
		this.current = previous;
		return true;
	}

	/** Closes the latest dialog, else an expanded overlay sidebar; true if something closed. */
	closeOverlay(): boolean {
		const close = this.#openDialogs.at(-1);
		if (close) {
			close();
			return true;
		}
		if (!this.docked && !this.sidebarCollapsed) {
			this.sidebarCollapsed = true;
			return true;
		}
		return false;
	}

	/**
	 * Registers an open dialog for the back handling; the returned function unregisters it and
	 * must be called when the dialog closes.
	 */
	registerDialog(close: () => void): () => void {
		const entry = () => close();
		this.#openDialogs.push(entry);
		return () => {
			this.#openDialogs = this.#openDialogs.filter((open) => open !== entry);
		};
	}

	/** Follows the window width; crossing the docking line resets the sidebar. */
	setWidth(width: number): void {
		this.wide = width >= WIDE_MIN_WIDTH;
		const docked = width >= DOCKED_MIN_WIDTH;
		if (docked === this.docked) return;
		this.docked = docked;
		this.sidebarCollapsed = !docked;
	}

	toggleSidebar(): void {
		this.sidebarCollapsed = !this.sidebarCollapsed;
	}

	/** A page chosen in the sidebar; an overlay sidebar gets out of the way. */
	chooseFromSidebar(id: PageId): void {
		this.selectPage(id);
		this.#collapseOverlay();
	}

	openContact(): void {
		this.contactOpen = true;
	}

	/** The contact entry of the sidebar. */
	openContactFromSidebar(): void {
		this.openContact();
		this.#collapseOverlay();
	}

	closeContact(): void {
		this.contactOpen = false;
	}

	finishOnboarding(): void {
		this.onboardingShown = false;
	}

	#collapseOverlay(): void {
		if (!this.docked) this.sidebarCollapsed = true;
	}

	#leaveSettings(): void {
		let previous: PageId | undefined;
		do previous = this.history.pop();
		while (previous === 'settings');
		this.current = previous ?? 'timer';
	}
}
