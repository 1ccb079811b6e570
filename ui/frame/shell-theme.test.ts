import { describe, expect, it, vi } from 'vitest';
import { tellShellTheme } from './shell-theme';

describe('telling the shell the theme', () => {
	it.each([
		{ desktop: true, theme: 'dark' as const, calls: [['plugin:window|set_page_theme', { theme: 'dark' }]] },
		{ desktop: true, theme: 'light' as const, calls: [['plugin:window|set_page_theme', { theme: 'light' }]] },
		{ desktop: false, theme: 'dark' as const, calls: [] }
	])('desktop $desktop, $theme', ({ desktop, theme, calls }) => {
		const invoke = vi.fn(() => Promise.resolve(null));
		tellShellTheme(theme, desktop, invoke);
		expect(invoke.mock.calls).toEqual(calls);
	});

	it('takes a refusal quietly, with a note', async () => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		tellShellTheme('dark', true, () => Promise.reject(new Error('Command plugin:window|set_page_theme not allowed by ACL')));
		await vi.waitFor(() => expect(warn).toHaveBeenCalledTimes(1));
		warn.mockRestore();
	});
});
