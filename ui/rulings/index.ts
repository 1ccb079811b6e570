export { default as RulingReportPage } from './RulingReportPage.svelte';
export { RulingReport, type RulingReportOptions, type ExportStatus } from './ruling-report.svelte';
export {
	RULING_DRAFT_KEY,
	RULING_LOG_KEY,
	RULING_LOG_BACKUP_PREFIX,
	isRulingRecord,
	type RulingDraft,
	type RulingRecord,
	type PlayerRow
} from './ruling-record';
export { composeRulingText, summarizeRulingRecord, validateRuling, grantedExtension, hasRound } from './ruling-text';
export { loadRulingDraft, loadRulingLog, saveRuling, readableRecords } from './ruling-log';
export { rulingsCsv, rulingsCsvFileName } from './csv';
export { PENALTIES, CATEGORY_GROUPS, OTHER_CATEGORY } from './ruling-choices';
