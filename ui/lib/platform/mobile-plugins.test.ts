import { afterEach, describe, expect, it, vi } from 'vitest';
import { mobilePlugins } from './mobile-plugins';

afterEach(() => {
	vi.unstubAllGlobals();
});

const inApp = (members: object) =>
	vi.stubGlobal('window', { QuilletMobile: { isNativeApp: () => true, getPlatform: () => 'ios', ...members } });

const keepAwake = { keepAwake: async () => {}, allowSleep: async () => {} };
const haptics = { notification: async () => {} };

describe('mobilePlugins', () => {
	it.each([
		{ name: 'a plain browser', page: {} },
		{ name: 'a host object that says it is not the app', page: { QuilletMobile: { isNativeApp: () => false, getPlatform: () => 'ios', keepAwake, haptics } } }
	])('offers nothing in $name', ({ page }) => {
		vi.stubGlobal('window', page);
		expect(mobilePlugins()).toEqual({});
	});

	it.each([
		{ name: 'a method that is not a function', keepAwake: { keepAwake: async () => {}, allowSleep: 'yes' } },
		{ name: 'a text instead of a plugin', keepAwake: 'keepAwake' },
		{ name: 'null', keepAwake: null },
		{
			name: 'a member that throws when read',
			keepAwake: Object.defineProperty({ keepAwake: async () => {} }, 'allowSleep', {
				get() {
					throw new Error('gone');
				}
			})
		}
	])('counts a plugin with $name as absent and keeps the others', ({ keepAwake }) => {
		inApp({ keepAwake, haptics });
		const plugins = mobilePlugins();
		expect(plugins.keepAwake).toBeUndefined();
		expect(plugins.haptics).toBeDefined();
	});

	it('calls each method on its plugin and turns a synchronous throw into a rejection', async () => {
		const seen: unknown[] = [];
		const plugin = {
			name: 'haptics',
			notification(this: { name: string }, options: unknown) {
				seen.push([this.name, options]);
				throw new Error('no motor');
			}
		};
		inApp({ haptics: plugin });
		const call = mobilePlugins().haptics?.notification({ type: 'warning' });
		await expect(call).rejects.toThrow('no motor');
		expect(seen).toEqual([['haptics', { type: 'warning' }]]);
	});
});
