import { readFileSync } from 'node:fs';
import { expect, it } from 'vitest';
import { WIDE_WINDOW_QUERY } from './wide-window';

const stylesheet = readFileSync(new URL('../app.css', import.meta.url), 'utf8');

it('is the same window in the stylesheet’s variant wide: as in script', () => {
	const variant = /@custom-variant wide\s*\{\s*@media\s+([^{]+?)\s*\{\s*@slot;/.exec(stylesheet);
	expect(variant?.[1]).toBe(WIDE_WINDOW_QUERY);
});
