export { default as RoundHistoryPage } from './RoundHistoryPage.svelte';
export { RoundHistory, roundHistory } from './round-history.svelte';
export { ROUND_HISTORY_KEY, ROUND_HISTORY_BACKUP_KEY, type RoundEntry } from './history-record';
export { followRounds } from './follow-rounds';
