/**
 * The state behind one share panel on screen: whether the copy just succeeded, and whether the
 * system share button is still offered. Both start afresh with every panel.
 */
import { systemClock, type Cancel, type Clock } from '$lib/clock';
import { isMobileShell } from '$lib/platform';
import { copyText } from './clipboard';
import { shareToTarget } from './share-to-target';
import { canUseSystemShare, shareViaSystem } from './system-share';
import type { ShareTarget } from './targets';

/** How long the copy button shows its success. */
export const COPIED_MS = 2000;

/** What the panel does to the outside world. */
export interface SharePanelActions {
	copy(text: string): Promise<boolean>;
	shareToTarget(target: ShareTarget, text: string): Promise<void>;
	canUseSystemShare(): boolean;
	shareViaSystem(text: string): Promise<boolean>;
	/** In the mobile app the system sheet stands in for the service buttons. */
	showsServiceButtons(): boolean;
}

const hostActions: SharePanelActions = {
	copy: copyText,
	shareToTarget,
	canUseSystemShare,
	shareViaSystem,
	showsServiceButtons: () => !isMobileShell()
};

export interface SharePanelOptions {
	clock?: Clock;
	actions?: SharePanelActions;
}

export class SharePanelModel {
	copied = $state(false);
	shareAvailable = $state(false);
	readonly showsServiceButtons: boolean;

	readonly #clock: Clock;
	readonly #actions: SharePanelActions;
	#cancelCopiedReset: Cancel | undefined;
	#disposed = false;

	constructor({ clock = systemClock, actions = hostActions }: SharePanelOptions = {}) {
		this.#clock = clock;
		this.#actions = actions;
		this.shareAvailable = actions.canUseSystemShare();
		this.showsServiceButtons = actions.showsServiceButtons();
	}

	shareTo(target: ShareTarget, text: string): Promise<void> {
		return this.#actions.shareToTarget(target, text);
	}

	/** A failure other than the user's cancel takes the share button away for good. */
	async shareViaSystem(text: string): Promise<void> {
		if (!(await this.#actions.shareViaSystem(text))) this.shareAvailable = false;
	}

	/** Each success shows for the full time again, counted from the latest copy. */
	async copy(text: string): Promise<void> {
		if (!(await this.#actions.copy(text)) || this.#disposed) return;
		this.copied = true;
		this.#cancelCopiedReset?.();
		this.#cancelCopiedReset = this.#clock.after(COPIED_MS, () => {
			this.#cancelCopiedReset = undefined;
			this.copied = false;
		});
	}

	/** The panel left the screen: no timer may outlive it. */
	dispose(): void {
		this.#disposed = true;
		this.#cancelCopiedReset?.();
		this.#cancelCopiedReset = undefined;
	}
}
