/**
 * A yes-or-no question put to the user through a dialog: `ask` opens it and resolves once it is
 * answered; a close without an answer is a no. A second question while one is open answers the
 * first with no, so no caller waits for ever.
 */
export class PendingQuestion {
	question: string | null = $state(null);
	#answer: ((confirmed: boolean) => void) | null = null;

	ask = (text: string): Promise<boolean> => {
		this.#settle(false);
		this.question = text;
		return new Promise((resolve) => (this.#answer = resolve));
	};

	answer(confirmed: boolean): void {
		this.question = null;
		this.#settle(confirmed);
	}

	#settle(confirmed: boolean): void {
		const answer = this.#answer;
		this.#answer = null;
		answer?.(confirmed);
	}
}
