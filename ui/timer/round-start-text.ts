import { localClockText } from '$lib/time-text';

/** The round's first start as the text shared with other apps: "R3 09:05 スタート". */
export function roundStartText(round: number, roundStartedAt: number): string {
	return `R${round} ${localClockText(roundStartedAt)} スタート`;
}
