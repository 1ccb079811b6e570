/** The round's first start as the text shared with other apps: "R3 09:05 スタート". */
export function roundStartText(round: number, roundStartedAt: number): string {
	const started = new Date(roundStartedAt);
	const hh = String(started.getHours()).padStart(2, '0');
	const mm = String(started.getMinutes()).padStart(2, '0');
	return `R${round} ${hh}:${mm} スタート`;
}
