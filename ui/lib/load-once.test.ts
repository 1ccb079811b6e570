import { describe, expect, it } from 'vitest';
import { loadOnce } from './load-once';

describe('a load that runs once', () => {
	it('shares one load between callers, before and after it settles', async () => {
		let loads = 0;
		const load = loadOnce(() => Promise.resolve(++loads));
		const [a, b] = await Promise.all([load(), load()]);
		expect([a, b, await load(), loads]).toEqual([1, 1, 1, 1]);
	});

	it('tries again after a failure, and keeps the load that then succeeds', async () => {
		const outcomes = [new Error('offline'), 'decoder'];
		let loads = 0;
		const load = loadOnce(() => {
			const outcome = outcomes[loads++];
			return outcome instanceof Error ? Promise.reject(outcome) : Promise.resolve(outcome);
		});
		await expect(load()).rejects.toThrow('offline');
		expect(await load()).toBe('decoder');
		expect(await load()).toBe('decoder');
		expect(loads).toBe(2);
	});
});
