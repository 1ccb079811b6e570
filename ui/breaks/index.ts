export { BreakManager, type BreakManagerOptions } from './break-manager.svelte';
export {
	BREAK_SCHEDULE_KEY,
	loadBreakState,
	repairBreakRecord,
	type BreakEntry,
	type BreakRecord
} from './break-record';
export { buildSchedule, shuffle, type RandomSource } from './generator';
export { parseStaffNames } from './staff-names';
export { roundsView, breakShareText, type RoundOfBreaks } from './rounds-view';
export { FIRST_ROUND, LAST_ROUND } from './round-range';
