import { describe, expect, it } from 'vitest';
import type { MobileKeepAwake } from '$lib/platform';
import { KeepAwake, type ScreenWakeLock, type WakeLockHandle } from './keep-awake';

/** A wake lock sentinel the test can end as the host would. */
class Sentinel implements WakeLockHandle {
	released = false;
	#listeners: (() => void)[] = [];

	async release() {
		this.end();
	}

	addEventListener(_type: 'release', listener: () => void) {
		this.#listeners.push(listener);
	}

	/** Ends the lock and tells the page, once. */
	end() {
		if (this.released) return;
		this.released = true;
		for (const listener of this.#listeners) listener();
	}
}

/** A screen wake lock whose grants the test hands out one by one. */
class StandInWakeLock implements ScreenWakeLock {
	sentinels: Sentinel[] = [];
	#grants: ((sentinel: Sentinel) => void)[] = [];
	autoGrant = true;

	request(type: 'screen') {
		expect(type).toBe('screen');
		return new Promise<Sentinel>((resolve) => {
			const grant = (sentinel: Sentinel) => {
				this.sentinels.push(sentinel);
				resolve(sentinel);
			};
			if (this.autoGrant) grant(new Sentinel());
			else this.#grants.push(grant);
		});
	}

	grantNext() {
		this.#grants.shift()?.(new Sentinel());
	}

	get held() {
		return this.sentinels.filter((s) => !s.released).length;
	}
}

const settle = () => new Promise<void>((resolve) => setImmediate(resolve));

function browser(lock = new StandInWakeLock()) {
	return { lock, holds: new KeepAwake({ mobile: () => undefined, wakeLock: () => lock }) };
}

describe('keep-awake holds', () => {
	it('releasing "qr-scan" while "timer" holds keeps the screen awake; the last release lets it sleep', async () => {
		const { lock, holds } = browser();
		await holds.acquire('timer');
		await holds.acquire('qr-scan');
		await holds.release('qr-scan');
		expect([holds.awake, lock.held, lock.sentinels.length]).toEqual([true, 1, 1]);
		await holds.release('timer');
		expect([holds.awake, lock.held]).toEqual([false, 0]);
	});

	it('every reason released before the lock is granted: the lock ends as soon as it arrives', async () => {
		const lock = new StandInWakeLock();
		lock.autoGrant = false;
		const { holds } = browser(lock);
		const acquired = holds.acquire('qr-scan');
		await settle();
		const released = holds.release('qr-scan');
		expect(holds.awake).toBe(false);
		lock.grantNext();
		await Promise.all([acquired, released]);
		expect(lock.sentinels.map((s) => s.released)).toEqual([true]);
		expect(holds.awake).toBe(false);
	});

	it('released and acquired again before the grant: one lock, kept', async () => {
		const lock = new StandInWakeLock();
		lock.autoGrant = false;
		const { holds } = browser(lock);
		const calls = [holds.acquire('timer')];
		await settle();
		calls.push(holds.release('timer'), holds.acquire('timer'));
		lock.grantNext();
		await Promise.all(calls);
		expect([lock.sentinels.length, lock.held, holds.awake]).toEqual([1, 1, true]);
	});

	it('a lock the host ends on its own marks the screen asleep; the next acquire asks again', async () => {
		const { lock, holds } = browser();
		await holds.acquire('timer');
		lock.sentinels[0]?.end();
		expect(holds.awake).toBe(false);
		await holds.acquire('timer');
		expect([holds.awake, lock.held, lock.sentinels.length]).toEqual([true, 1, 2]);
	});

	it.each([
		{ name: 'no wake lock', wakeLock: () => undefined },
		{ name: 'a refused request', wakeLock: () => ({ request: () => Promise.reject(new DOMException('hidden', 'NotAllowedError')) }) }
	])('$name: not awake, and a later release is harmless', async ({ wakeLock }) => {
		const holds = new KeepAwake({ mobile: () => undefined, wakeLock });
		await holds.acquire('timer');
		expect(holds.awake).toBe(false);
		await expect(holds.release('timer')).resolves.toBeUndefined();
	});

	it('the mobile plugin is preferred, and told to let the device sleep when the last reason goes', async () => {
		const calls: string[] = [];
		const plugin: MobileKeepAwake = {
			keepAwake: async () => void calls.push('keepAwake'),
			allowSleep: async () => {
				calls.push('allowSleep');
				throw new Error('already asleep');
			}
		};
		const lock = new StandInWakeLock();
		const holds = new KeepAwake({ mobile: () => plugin, wakeLock: () => lock });
		await holds.acquire('timer');
		await holds.acquire('qr-scan');
		await holds.release('timer');
		await holds.release('qr-scan');
		await settle();
		expect(calls).toEqual(['keepAwake', 'allowSleep']);
		expect([holds.awake, lock.sentinels.length]).toEqual([false, 0]);
	});
});
