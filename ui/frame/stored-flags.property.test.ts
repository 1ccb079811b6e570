import fc from 'fast-check';
import { describe, expect } from 'vitest';
import { anyString, anyValue, jsonText, loaderProperties, storedUnder, type StoredTexts } from '$lib/testing/loader-properties';
import type { MemoryStore } from '$lib/testing/fakes';
import { ONBOARDING_KEY, isOnboardingCompleted, markOnboardingCompleted } from './onboarding/onboarding';
import { THEME_KEY, isTheme, readTheme, setTheme, type Theme, type ThemeEnvironment } from '$lib/theme';

/** Plain texts near the ones the frame writes, and anything else. */
const plainText = (...near: string[]) =>
	fc.oneof(fc.constantFrom(...near), anyString, anyValue.map(jsonText), fc.constantFrom('', ' ', 'null', 'true', '0'));

describe.each([
	{ system: 'light', systemDark: false },
	{ system: 'dark', systemDark: true }
])('the stored theme on a $system system', ({ systemDark }) => {
	const environment = (store: MemoryStore): ThemeEnvironment => ({
		store,
		systemPrefersDark: () => systemDark,
		root: null,
		themeColour: null
	});
	const system: Theme = systemDark ? 'dark' : 'light';

	loaderProperties<Theme>({
		load: (store) => readTheme(environment(store)),
		save: (theme, store) => setTheme(theme, environment(store)),
		check: (theme, stored: StoredTexts) => {
			const choice = stored[THEME_KEY];
			expect(theme).toBe(isTheme(choice) ? choice : system);
		},
		stored: storedUnder(THEME_KEY, plainText('light', 'dark', 'Dark', ' dark', '"dark"')),
		valid: fc.constantFrom<Theme>('light', 'dark')
	});
});

describe('the stored onboarding flag', () => {
	loaderProperties<boolean>({
		load: isOnboardingCompleted,
		// Only completion is ever written; nothing clears it.
		save: (completed, store) => completed && markOnboardingCompleted(store),
		check: (completed, stored: StoredTexts) => expect(completed).toBe(stored[ONBOARDING_KEY] === '1'),
		stored: storedUnder(ONBOARDING_KEY, plainText('1', ' 1', '1\n', '01')),
		valid: fc.constant(true),
		unreachable: true
	});
});
