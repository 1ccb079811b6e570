import { describe, expect, it } from 'vitest';
import { dialLook, displayReading } from 'ui/timer/dial-reading';
import { dialPrototypes } from './dial-prototypes';

describe('the frame still\'s dial prototypes', () => {
	it('each shows the look it is kept for, by the dial\'s own rules', () => {
		for (const { dial, look, props } of dialPrototypes()) {
			const reading = displayReading({ ...props, state: props.timerState }, props.now);
			expect(dialLook(reading, props.disabled), `${dial} ${look}`).toBe(look);
		}
	});
});
