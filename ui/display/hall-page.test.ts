import { describe, expect, it } from 'vitest';
import { FakeClock, FakeVisibility, MemoryStore } from '$lib/testing/fakes';
import { THEME_KEY } from '$lib/theme';
import { HallPage } from './hall-page';

function hallPage(native: boolean) {
	const listeners = new Set<(key: string | null) => void>();
	const seen = { themes: 0, fullscreen: 0 };
	const page = new HallPage({
		clock: new FakeClock(),
		store: new MemoryStore(),
		events: (listener) => {
			listeners.add(listener);
			return () => listeners.delete(listener);
		},
		visibility: new FakeVisibility(),
		native,
		applyStoredTheme: () => (seen.themes += 1),
		toggleFullscreen: () => (seen.fullscreen += 1)
	});
	const changed = (key: string | null) => listeners.forEach((listener) => listener(key));
	return { page, seen, changed, listening: () => listeners.size };
}

describe('the hall display window', () => {
	it.each([
		{ window: 'a browser window', native: false, toggles: 2 },
		{ window: 'the program’s display window', native: true, toggles: 0 }
	])('in $window F11 and a double click toggle full screen $toggles times', ({ native, toggles }) => {
		const { page, seen } = hallPage(native);
		let prevented = 0;
		page.key({ key: 'F11', preventDefault: () => (prevented += 1) });
		page.key({ key: 'F5', preventDefault: () => (prevented += 1) });
		page.doubleClicked();
		expect([seen.fullscreen, prevented]).toEqual([toggles, toggles / 2]);
	});

	it('applies the stored theme when it changes or the store is replaced, and stops listening when closed', () => {
		const { page, seen, changed, listening } = hallPage(false);
		const stop = page.start();
		changed(THEME_KEY);
		changed('quillet:something-else');
		changed(null);
		expect(seen.themes).toBe(2);
		stop();
		expect(listening()).toBe(0);
		changed(THEME_KEY);
		expect(seen.themes).toBe(2);
	});
});
