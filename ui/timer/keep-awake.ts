/**
 * Keeps the screen awake while at least one reason holds it: the running round ("timer") or the
 * pairings QR scan ("qr-scan"). The mobile app's keep-awake plugin does it there; elsewhere the
 * page's screen wake lock, where the host offers one. Grants arrive later than the calls that ask
 * for them, so every change is settled in order and measured against the reasons held by then.
 */
import { mobilePlugins, type MobileKeepAwake } from '$lib/platform';

export type KeepAwakeReason = 'timer' | 'qr-scan';

export interface WakeLockHandle {
	release(): Promise<void>;
	addEventListener(type: 'release', listener: () => void): void;
}

export interface ScreenWakeLock {
	request(type: 'screen'): Promise<WakeLockHandle>;
}

export interface KeepAwakeDeps {
	mobile(): MobileKeepAwake | undefined;
	wakeLock(): ScreenWakeLock | undefined;
}

/** The page's screen wake lock, where the web view offers one. */
export function pageWakeLock(): ScreenWakeLock | undefined {
	if (typeof navigator === 'undefined') return undefined;
	const wakeLock: unknown = navigator.wakeLock;
	if (typeof wakeLock !== 'object' || wakeLock === null) return undefined;
	return typeof (wakeLock as { request?: unknown }).request === 'function' ? (wakeLock as ScreenWakeLock) : undefined;
}

const pageDeps: KeepAwakeDeps = {
	mobile: () => mobilePlugins().keepAwake,
	wakeLock: pageWakeLock
};

/** What keeps the screen awake now; `end` lets it sleep. */
interface Hold {
	end(): Promise<void>;
}

export class KeepAwake {
	readonly #deps: KeepAwakeDeps;
	readonly #reasons = new Set<KeepAwakeReason>();
	#hold: Hold | null = null;
	#awake = false;
	#settled: Promise<void> = Promise.resolve();

	constructor(deps: KeepAwakeDeps = pageDeps) {
		this.#deps = deps;
	}

	/** The screen is kept awake, or a request to keep it so is under way. */
	get awake(): boolean {
		return this.#awake;
	}

	acquire(reason: KeepAwakeReason): Promise<void> {
		this.#reasons.add(reason);
		this.#awake = true;
		return this.#settle();
	}

	release(reason: KeepAwakeReason): Promise<void> {
		this.#reasons.delete(reason);
		if (this.#reasons.size === 0) this.#awake = false;
		return this.#settle();
	}

	#settle(): Promise<void> {
		this.#settled = this.#settled.then(() => this.#match());
		return this.#settled;
	}

	async #match(): Promise<void> {
		if (this.#reasons.size > 0 && !this.#hold) {
			this.#awake = true;
			try {
				this.#hold = await this.#obtain();
			} catch {
				this.#hold = null;
			}
			this.#awake = this.#hold !== null && this.#reasons.size > 0;
		}
		// Also reached when every reason was released while the grant was on its way.
		if (this.#reasons.size === 0 && this.#hold) {
			const hold = this.#hold;
			this.#hold = null;
			this.#awake = false;
			try {
				await hold.end();
			} catch {
				// The host may have ended it already.
			}
		}
	}

	async #obtain(): Promise<Hold | null> {
		const mobile = this.#deps.mobile();
		if (mobile) {
			await mobile.keepAwake();
			return { end: () => mobile.allowSleep() };
		}
		const wakeLock = this.#deps.wakeLock();
		if (!wakeLock) return null;
		const sentinel = await wakeLock.request('screen');
		const hold: Hold = { end: () => sentinel.release() };
		// Hosts end the lock on their own, for example when the page is hidden.
		sentinel.addEventListener('release', () => {
			if (this.#hold !== hold) return;
			this.#hold = null;
			this.#awake = false;
		});
		return hold;
	}
}

let instance: KeepAwake | undefined;

/** The run's one set of keep-awake holds. */
export function keepAwake(): KeepAwake {
	return (instance ??= new KeepAwake());
}
