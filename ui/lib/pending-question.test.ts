import { describe, expect, it } from 'vitest';
import { PendingQuestion } from './pending-question.svelte';

describe('a question put through a dialog', () => {
	it.each([
		{ name: 'confirmed', confirmed: true },
		{ name: 'declined or closed', confirmed: false }
	])('resolves with the answer when $name and closes', async ({ confirmed }) => {
		const pending = new PendingQuestion();
		const answer = pending.ask('消しますか？');
		expect(pending.question).toBe('消しますか？');
		pending.answer(confirmed);
		expect(await answer).toBe(confirmed);
		expect(pending.question).toBeNull();
	});

	it('answers an open question with no when another is asked, and keeps the new one open', async () => {
		const pending = new PendingQuestion();
		const first = pending.ask('一つ目');
		const second = pending.ask('二つ目');
		expect(await first).toBe(false);
		expect(pending.question).toBe('二つ目');
		pending.answer(true);
		expect(await second).toBe(true);
	});
});
