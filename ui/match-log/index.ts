export { MatchLog, CLEAR_QUESTION, type Confirm } from './match-log.svelte';
export {
	MATCH_LOG_KEY,
	FIRST,
	SECOND,
	loadMatchLog,
	isEmptyTurn,
	type MatchLogRecord,
	type TurnRecord,
	type Side,
	type Player
} from './match-log-record';
export { summaryEntries, displayName, type SummaryEntry } from './match-log-summary';
