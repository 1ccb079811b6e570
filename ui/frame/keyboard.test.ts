import { JSDOM } from 'jsdom';
import { describe, expect, it } from 'vitest';
import { FakeClock } from '$lib/testing/fakes';
import { BLUR_SETTLE_MS, installKeyboardHandling, ViewportKeyboardTracker, type KeyboardState } from './keyboard';

function phone(width = 390, height = 800) {
	const screen = { width, height, viewport: height };
	const clock = new FakeClock();
	const published: KeyboardState[] = [];
	const tracker = new ViewportKeyboardTracker(
		{ innerWidth: () => screen.width, innerHeight: () => screen.height, viewportHeight: () => screen.viewport },
		clock,
		(state) => published.push(state)
	);
	return { screen, clock, published, tracker };
}

describe('keyboard from the visual viewport', () => {
	it('opens when the viewport shrinks by more than 150 px, and closes again', () => {
		const { screen, tracker, published } = phone();
		screen.viewport = 650;
		tracker.measure();
		expect(tracker.state).toEqual({ open: false, height: 0 });
		screen.viewport = 480;
		tracker.measure();
		expect(tracker.state).toEqual({ open: true, height: 320 });
		screen.viewport = 800;
		tracker.measure();
		expect(published).toEqual([
			{ open: true, height: 320 },
			{ open: false, height: 0 }
		]);
	});

	it('raises its baseline when the viewport grows (a browser bar hiding)', () => {
		const { screen, tracker } = phone(390, 700);
		screen.viewport = 760;
		tracker.measure();
		expect(tracker.state).toEqual({ open: false, height: 0 });
		// Only 120 px below the first baseline, but 180 px below the raised one.
		screen.viewport = 580;
		tracker.measure();
		expect(tracker.state).toEqual({ open: true, height: 180 });
	});

	it('takes a new baseline after a rotation instead of reading it as a keyboard', () => {
		const { screen, tracker } = phone(390, 800);
		screen.width = 800;
		screen.height = 360;
		screen.viewport = 360;
		tracker.measure();
		expect(tracker.state).toEqual({ open: false, height: 0 });
		screen.viewport = 150;
		tracker.measure();
		expect(tracker.state).toEqual({ open: true, height: 210 });
	});

	it('measures 50 ms after the last loss of focus', () => {
		const { screen, tracker, clock } = phone();
		screen.viewport = 400;
		tracker.measure();
		screen.viewport = 800;
		tracker.focusLost();
		clock.advance(BLUR_SETTLE_MS - 10);
		tracker.focusLost();
		clock.advance(BLUR_SETTLE_MS - 10);
		expect(tracker.state.open).toBe(true);
		clock.advance(10);
		expect(tracker.state.open).toBe(false);
	});
});

describe('frame keyboard handling', () => {
	function page() {
		const dom = new JSDOM(
			'<!doctype html><input id="line" type="email"><input id="count" type="number"><textarea id="area"></textarea><input id="box" type="checkbox">',
			{ pretendToBeVisual: true }
		);
		const win = dom.window as unknown as Window;
		return { win, document: dom.window.document, KeyboardEvent: dom.window.KeyboardEvent };
	}

	it('publishes the closed state on the root at start', () => {
		const { win, document } = page();
		const stop = installKeyboardHandling(win, { mobileBrowser: false, clock: new FakeClock() });
		expect(document.documentElement.getAttribute('data-keyboard')).toBe('closed');
		expect(document.documentElement.style.getPropertyValue('--keyboard-height')).toBe('0px');
		stop();
	});

	it.each([
		{ field: 'line', key: 'Enter', composing: false, blurred: true },
		{ field: 'line', key: 'Enter', composing: true, blurred: false },
		{ field: 'line', key: 'a', composing: false, blurred: false },
		{ field: 'count', key: 'Enter', composing: false, blurred: true },
		{ field: 'area', key: 'Enter', composing: false, blurred: false },
		{ field: 'box', key: 'Enter', composing: false, blurred: false }
	])('$key in #$field (composing $composing) blurs: $blurred', ({ field, key, composing, blurred }) => {
		const { win, document, KeyboardEvent } = page();
		const stop = installKeyboardHandling(win, { mobileBrowser: false, clock: new FakeClock() });
		const element = document.getElementById(field)!;
		element.focus();
		element.dispatchEvent(new KeyboardEvent('keydown', { key, isComposing: composing, bubbles: true }));
		expect(document.activeElement === element).toBe(!blurred);
		stop();
	});

	it.each([
		{ name: 'Enter', composing: false, submits: 1 },
		{ name: 'an Enter that confirms a conversion', composing: true, submits: 0 }
	])('$name in a form field submits the form $submits time(s) through its handler', ({ composing, submits }) => {
		const dom = new JSDOM('<!doctype html><form><input id="line" type="url"><button>go</button></form>', {
			pretendToBeVisual: true
		});
		const win = dom.window as unknown as Window;
		const document = dom.window.document;
		let submitted = 0;
		document.querySelector('form')!.addEventListener('submit', (event) => {
			event.preventDefault();
			submitted += 1;
		});
		const stop = installKeyboardHandling(win, { mobileBrowser: false, clock: new FakeClock() });
		const field = document.getElementById('line')!;
		field.focus();
		field.dispatchEvent(new dom.window.KeyboardEvent('keydown', { key: 'Enter', isComposing: composing, bubbles: true, cancelable: true }));
		expect(submitted).toBe(submits);
		expect(document.activeElement === field).toBe(composing);
		stop();
	});
});
