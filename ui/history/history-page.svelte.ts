/**
 * The round history page: the rounds by day, the one round opened to show its events, the day
 * chosen for the event report, the outcome of the last save, and clearing the history. One
 * instance per visit; the rounds themselves live in the run's history.
 */
import { saveTextFile, saveWithStatus, type SavedFile, type SaveStatus } from '$lib/download';
import { pageStore, type KeyValueStore } from '$lib/storage';
import { loadRulingLog, readableRecords } from 'ui/rulings/ruling-log';
import type { RulingRecord } from 'ui/rulings/ruling-record';
import { eventReportCsv, eventReportFileName, roundsOfDay } from './event-report';
import type { RoundHistory } from './round-history.svelte';
import { historyDays, localDay, type HistoryDay, type RoundSummary } from './round-summary';

export type FileSaver = (fileName: string, text: string, type: string) => Promise<SavedFile>;

export type ReportStatus = SaveStatus;

export const REPORT_FAILED_MESSAGE = 'イベント記録を保存できませんでした';

export interface HistoryPageOptions {
	history: RoundHistory;
	store?: KeyValueStore | null;
	/** IANA time zone for the days and times shown and saved; the system's by default. */
	timeZone?: string;
	saveFile?: FileSaver;
}

export class HistoryPage {
	#opened: number | null = $state(null);
	#chosenDay: string | null = $state(null);
	#report: ReportStatus = $state.raw({ state: 'idle' });

	readonly timeZone: string | undefined;
	readonly #history: RoundHistory;
	readonly #store: KeyValueStore | null;
	readonly #saveFile: FileSaver;

	readonly days: HistoryDay[] = $derived.by(() => historyDays(this.#historyEntries(), this.timeZone));
	/** The report's day: the one chosen, else the newest. */
	readonly reportDay: string | null = $derived(
		this.#chosenDay !== null && this.days.some((d) => d.day === this.#chosenDay) ? this.#chosenDay : (this.days[0]?.day ?? null)
	);
	readonly reportRounds: RoundSummary[] = $derived.by(() =>
		this.reportDay === null ? [] : roundsOfDay(this.#historyEntries(), this.reportDay, this.timeZone)
	);

	constructor({ history, store = pageStore(), timeZone, saveFile = saveTextFile }: HistoryPageOptions) {
		this.#history = history;
		this.#store = store;
		this.timeZone = timeZone;
		this.#saveFile = saveFile;
	}

	get opened(): number | null {
		return this.#opened;
	}
	get reportStatus(): ReportStatus {
		return this.#report;
	}

	/** Opens a round to show its events, or closes it when it is open. */
	toggle(token: number): void {
		this.#opened = this.#opened === token ? null : token;
	}

	chooseDay(day: string): void {
		this.#chosenDay = day;
	}

	/** The report day's rulings and memos, oldest first. */
	reportRulings(): RulingRecord[] {
		const day = this.reportDay;
		if (day === null) return [];
		return readableRecords(loadRulingLog(this.#store).entries)
			.filter((r) => r.timestamp !== null && localDay(r.timestamp, this.timeZone) === day)
			.sort((a, b) => (a.timestamp ?? 0) - (b.timestamp ?? 0));
	}

	async saveReport(): Promise<void> {
		const day = this.reportDay;
		if (day === null || this.#report.state === 'saving') return;
		this.#report = { state: 'saving' };
		const fileName = eventReportFileName(day);
		const save = async () => this.#saveFile(fileName, eventReportCsv(this.#historyEntries(), this.reportRulings(), day, this.timeZone), 'text/csv');
		this.#report = await saveWithStatus(fileName, save, REPORT_FAILED_MESSAGE, 'history');
	}

	clear(): void {
		this.#history.clear();
		this.#opened = null;
		this.#chosenDay = null;
	}

	#historyEntries() {
		return this.#history.entries;
	}
}
