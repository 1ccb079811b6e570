import { JSDOM } from 'jsdom';
import { describe, expect, it } from 'vitest';
import { blurOnEnter, isActingEnter } from './enter-key';

describe('the Enter-key rule', () => {
	it.each([
		{ key: 'Enter', isComposing: false, keyCode: 13, acts: true },
		{ key: 'Enter', isComposing: true, keyCode: 13, acts: false },
		// An IME's confirming Enter that only the legacy key code marks.
		{ key: 'Enter', isComposing: false, keyCode: 229, acts: false },
		{ key: 'Process', isComposing: true, keyCode: 229, acts: false },
		{ key: 'a', isComposing: false, keyCode: 65, acts: false },
		{ key: 'Tab', isComposing: false, keyCode: 9, acts: false }
	])('$key (composing $isComposing, code $keyCode) acts: $acts', ({ key, isComposing, keyCode, acts }) => {
		const dom = new JSDOM('<!doctype html><input id="field" type="text">', { pretendToBeVisual: true });
		const field = dom.window.document.getElementById('field')!;
		field.addEventListener('keydown', (event) => blurOnEnter(event as KeyboardEvent & { currentTarget: HTMLElement }));
		field.focus();
		const event = new dom.window.KeyboardEvent('keydown', { key, isComposing, keyCode, bubbles: true, cancelable: true });

		expect(isActingEnter(event as unknown as KeyboardEvent)).toBe(acts);
		field.dispatchEvent(event);
		expect(dom.window.document.activeElement === field).toBe(!acts);
		expect(event.defaultPrevented).toBe(acts);
	});
});
