/** Alerts for the schedulers' tests: ids below 1010 belong to the main timer, x1 is a warning. */
import type { Alert } from './alerts';

export const alertFor = (id: number, at: number, sound = false): Alert => ({
	id,
	key: id < 1010 ? 'メインタイマー' : '残り10分まで',
	kind: id % 10 === 1 ? 'warning' : 'expire',
	at,
	title: 'Quillet',
	body: `body ${id}`,
	sound
});

/** Lets every promise already settled run its callbacks. */
export const settle = () => new Promise<void>((resolve) => setImmediate(resolve));
