import { describe, expect, it } from 'vitest';
import { tabForKey } from './tab-keys';

describe('arrow keys on a tab list', () => {
	const TWO = ['card-search', 'faq'] as const;
	const THREE = ['a', 'b', 'c'] as const;
	it.each([
		{ tabs: TWO, current: 'card-search', key: 'ArrowRight', next: 'faq' },
		{ tabs: TWO, current: 'card-search', key: 'ArrowLeft', next: 'faq' },
		{ tabs: TWO, current: 'faq', key: 'ArrowRight', next: 'card-search' },
		{ tabs: TWO, current: 'faq', key: 'ArrowDown', next: undefined },
		{ tabs: TWO, current: 'faq', key: 'Enter', next: undefined },
		{ tabs: THREE, current: 'a', key: 'ArrowLeft', next: 'c' },
		{ tabs: THREE, current: 'b', key: 'ArrowRight', next: 'c' },
		{ tabs: THREE, current: 'c', key: 'ArrowRight', next: 'a' },
		{ tabs: THREE, current: 'x', key: 'ArrowRight', next: undefined }
	])('$key from $current among $tabs.length selects $next', ({ tabs, current, key, next }) => {
		expect(tabForKey<string>(tabs, current, key)).toBe(next);
	});
});
