/**
 * The user's side of the notifications: the preferences (saved after every change), the
 * host's permission, and the flags derived from both that decide whether alerts go out.
 */
import { isDesktopShell, isMobileShell } from '$lib/platform';
import { pageStore, readStoredJson, writeStored, type KeyValueStore } from '$lib/storage';
import {
	NOTIFICATION_PREFS_KEY,
	repairPrefs,
	serialisePrefs,
	validSecondsBefore,
	type NotificationPrefs
} from './notification-prefs';
import { hostPermission, type PermissionHost, type PermissionState } from './permission';

export interface NotificationSettingsOptions {
	store?: KeyValueStore | null;
	permission?: PermissionHost;
	/**
	 * Whether switching on may ask at all: the desktop program and the mobile app always may; a
	 * plain browser only from a secure page.
	 */
	secure?: () => boolean;
}

function pageIsSecure(): boolean {
	if (isDesktopShell() || isMobileShell()) return true;
	return (globalThis as { isSecureContext?: unknown }).isSecureContext === true;
}

export class NotificationSettings {
	#prefs: Readonly<NotificationPrefs> = $state.raw(repairPrefs(undefined));
	#permissionState: PermissionState = $state('default');
	#insecure = $state(false);

	/** Notifications switched on, as far as the host lets them be. */
	readonly enabled = $derived(
		this.#prefs.enabled && this.#permissionState !== 'denied' && this.#permissionState !== 'unsupported'
	);
	/** Alerts are handed to the scheduler. */
	readonly armed = $derived(this.enabled && this.#permissionState === 'granted');

	readonly #store: KeyValueStore | null;
	readonly #permissionHost: PermissionHost;
	readonly #listeners = new Set<() => void>();
	readonly #secure: () => boolean;
	readonly #extra: Readonly<Record<string, unknown>>;

	constructor({ store = pageStore(), permission, secure = pageIsSecure }: NotificationSettingsOptions = {}) {
		this.#store = store;
		this.#permissionHost = permission ?? hostPermission();
		this.#secure = secure;
		const { extra, ...prefs } = repairPrefs(readStoredJson(NOTIFICATION_PREFS_KEY, store));
		this.#prefs = prefs;
		this.#extra = extra;
	}

	get prefs(): Readonly<NotificationPrefs> {
		return this.#prefs;
	}

	get permission(): PermissionState {
		return this.#permissionState;
	}
	set permission(state: PermissionState) {
		if (state === this.#permissionState) return;
		this.#permissionState = state;
		this.#changed();
	}

	/** The user tried to switch on from an insecure browser page. */
	get insecure(): boolean {
		return this.#insecure;
	}
	set insecure(value: boolean) {
		if (value === this.#insecure) return;
		this.#insecure = value;
		this.#changed();
	}

	/** Calls `changed` after every change of the preferences, the permission or `insecure`. */
	subscribe(changed: () => void): () => void {
		this.#listeners.add(changed);
		return () => this.#listeners.delete(changed);
	}

	/** A failed query leaves the state as it was. */
	async refreshPermission(): Promise<void> {
		try {
			this.permission = await this.#permissionHost.query();
		} catch {
			// Nothing to show: the last known state stands.
		}
	}

	async requestEnable(): Promise<void> {
		if (!this.#secure()) {
			this.insecure = true;
			return;
		}
		this.insecure = false;
		this.#set({ enabled: true });
		try {
			this.permission = await this.#permissionHost.request();
		} catch {
			// A failed request leaves the permission as it was.
		}
	}

	disable(): void {
		this.insecure = false;
		this.#set({ enabled: false });
	}

	toggleEnabled(on: boolean): Promise<void> {
		if (on) return this.requestEnable();
		this.disable();
		return Promise.resolve();
	}

	setMuted(muted: boolean): void {
		this.#set({ muted });
	}

	setSecondsBefore(seconds: number): void {
		const valid = validSecondsBefore(seconds);
		if (valid !== null) this.#set({ secondsBefore: valid });
	}

	setHaptics(haptics: boolean): void {
		this.#set({ haptics });
	}

	/** Writes the whole record. */
	persist(): void {
		writeStored(NOTIFICATION_PREFS_KEY, serialisePrefs(this.#prefs, this.#extra), this.#store);
	}

	#set(change: Partial<NotificationPrefs>): void {
		this.#prefs = { ...this.#prefs, ...change };
		this.persist();
		this.#changed();
	}

	#changed(): void {
		for (const listener of [...this.#listeners]) {
			try {
				listener();
			} catch (error) {
				console.error('[notif] change listener failed', error);
			}
		}
	}
}
