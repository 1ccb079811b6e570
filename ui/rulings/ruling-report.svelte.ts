/**
 * The ruling page's state: the form (the ruling draft, written to the store after every change),
 * the log, and what the screen holds for the visit only: the record being edited, the record
 * shown open, the validation message and the outcome of the last CSV export. One instance per
 * visit of the page; everything it needs from outside comes in through its options.
 */
import { systemClock, type Cancel, type Clock } from '$lib/clock';
import { saveTextFile, saveWithStatus, type SavedFile, type SaveStatus } from '$lib/download';
import { pageStore, type KeyValueStore } from '$lib/storage';
import { rulingsCsv, rulingsCsvFileName } from './csv';
import { MAX_PLAYERS } from './ruling-choices';
import {
	deleteRulingRecord,
	findRecord,
	loadRulingDraft,
	loadRulingLog,
	readableRecords,
	saveRuling,
	saveRulingDraft,
	saveRulingLog,
	storedTimerRound
} from './ruling-log';
import {
	copyDraft,
	defaultDraft,
	emptyPlayer,
	type LoadedLog,
	type LogEntry,
	type PlayerRow,
	type RulingDraft,
	type RulingRecord
} from './ruling-record';
import { validateRuling } from './ruling-text';

/** How long a refused save shows its message. */
export const ERROR_MS = 3000;

export type FileSaver = (fileName: string, text: string, type: string) => Promise<SavedFile>;

export interface RulingReportOptions {
	clock?: Clock;
	store?: KeyValueStore | null;
	/** IANA time zone for the times shown and exported; the system's by default. */
	timeZone?: string;
	newId?: () => string;
	saveFile?: FileSaver;
}

export type ExportStatus = SaveStatus;

export const EXPORT_FAILED_MESSAGE = 'CSVファイルを保存できませんでした';
export const STORE_FAILED_MESSAGE = '記録を端末に保存できませんでした。この内容はページを離れると失われます。';

type DraftField = Exclude<keyof RulingDraft, 'players'>;

export class RulingReport {
	#draft: RulingDraft = $state(defaultDraft(1));
	#entries: readonly LogEntry[] = $state.raw([]);
	#editingId: string | null = $state(null);
	#openId: string | null = $state(null);
	#error = $state('');
	#storeFailed = $state(false);
	#export: ExportStatus = $state.raw({ state: 'idle' });

	readonly #clock: Clock;
	readonly #store: KeyValueStore | null;
	readonly #newId: (() => string) | undefined;
	readonly #saveFile: FileSaver;
	readonly timeZone: string | undefined;
	#loaded: LoadedLog;
	#clearError: Cancel | null = null;

	readonly records: RulingRecord[] = $derived(readableRecords(this.#entries));
	readonly validation: string = $derived(validateRuling(this.#draft));

	constructor({ clock = systemClock, store = pageStore(), timeZone, newId, saveFile = saveTextFile }: RulingReportOptions = {}) {
		this.#clock = clock;
		this.#store = store;
		this.#newId = newId;
		this.#saveFile = saveFile;
		this.timeZone = timeZone;
		this.#draft = loadRulingDraft(store);
		this.#loaded = loadRulingLog(store);
		this.#entries = this.#loaded.entries;
		// The form as opened is stored at once, repaired.
		this.#saveDraft();
	}

	get draft(): Readonly<RulingDraft> {
		return this.#draft;
	}
	get editingId(): string | null {
		return this.#editingId;
	}
	get openId(): string | null {
		return this.#openId;
	}
	get errorMessage(): string {
		return this.#error;
	}
	/** Set when the store refused the last write of the log. */
	get storeFailed(): boolean {
		return this.#storeFailed;
	}
	get exportStatus(): ExportStatus {
		return this.#export;
	}
	get canSave(): boolean {
		return this.validation === '';
	}

	// The form. Every change is stored at once and clears the validation message.

	setField<K extends DraftField>(field: K, value: RulingDraft[K]): void {
		this.#draft[field] = value;
		this.#changed();
	}

	setPlayerField(index: number, field: keyof PlayerRow, value: string): void {
		const player = this.#draft.players[index];
		if (!player) return;
		player[field] = value;
		this.#changed();
	}

	addPlayer(): void {
		if (this.#draft.players.length >= MAX_PLAYERS) return;
		this.#draft.players.push(emptyPlayer());
		this.#changed();
	}

	removePlayer(index: number): void {
		if (this.#draft.players.length <= 1 || index < 0 || index >= this.#draft.players.length) return;
		this.#draft.players.splice(index, 1);
		this.#changed();
	}

	// Saving and editing.

	/**
	 * Saves the form as a new record, or over the record being edited; the saved record is shown
	 * open and the form starts again. A form that doesn't validate shows its message instead.
	 */
	save(): string | null {
		const message = validateRuling(this.#draft);
		if (message !== '') {
			this.#showError(message);
			return null;
		}
		const { entries, id } = saveRuling(this.#entries, this.#draft, this.#editingId, {
			now: this.#clock.now(),
			newId: this.#newId
		});
		this.#setEntries(entries);
		this.#editingId = null;
		this.#openId = id;
		this.#resetForm();
		return id;
	}

	/** Opens a record in the form for editing; a record without a draft can't be. */
	loadIntoForm(id: string): void {
		const draft = findRecord(this.#entries, id)?.draft;
		if (!draft) return;
		this.#draft = copyDraft(draft);
		this.#editingId = id;
		this.#changed();
	}

	cancelEdit(): void {
		this.#editingId = null;
		this.#resetForm();
	}

	/**
	 * Deletes one record at once. Deleting the record being edited ends the edit but keeps the
	 * form as it is, so a later save stores it as a new record.
	 */
	deleteRecord(id: string): void {
		this.#setEntries(deleteRulingRecord(this.#entries, id));
		if (this.#openId === id) this.#openId = null;
		if (this.#editingId === id) this.#editingId = null;
	}

	/** Empties the log; the form is kept, only out of edit mode since its record is gone. */
	deleteAll(): void {
		this.#setEntries([]);
		this.#openId = null;
		this.#editingId = null;
	}

	/** Opens a record's details, closing any other; the open one closes. */
	toggleOpen(id: string): void {
		this.#openId = this.#openId === id ? null : id;
	}

	// Export.

	async exportCsv(): Promise<void> {
		if (this.#export.state === 'saving' || this.records.length === 0) return;
		this.#export = { state: 'saving' };
		const fileName = rulingsCsvFileName(this.#clock.now(), this.timeZone);
		const text = rulingsCsv(this.records, this.timeZone);
		this.#export = await saveWithStatus(fileName, () => this.#saveFile(fileName, text, 'text/csv'), EXPORT_FAILED_MESSAGE, 'rulings');
	}

	/** Stops the pending clearing of the message; call when the page goes. */
	dispose(): void {
		this.#clearError?.();
		this.#clearError = null;
	}

	#resetForm(): void {
		// The mode and the round type stay as the judge left them; the round follows the timer.
		const { mode, roundType } = this.#draft;
		this.#draft = { ...defaultDraft(storedTimerRound(this.#store)), mode, roundType };
		this.#changed();
	}

	#setEntries(entries: LogEntry[]): void {
		this.#entries = entries;
		const written = saveRulingLog(entries, this.#loaded, this.#store);
		this.#storeFailed = !written;
		// Once written, the stored log is exactly this list: nothing unread is left to back up.
		if (written) this.#loaded = { entries, unreadable: null, unreadableFingerprint: '' };
	}

	#showError(message: string): void {
		this.#clearError?.();
		this.#error = message;
		this.#clearError = this.#clock.after(ERROR_MS, () => {
			this.#error = '';
			this.#clearError = null;
		});
	}

	#changed(): void {
		if (this.#error !== '') {
			this.#clearError?.();
			this.#clearError = null;
			this.#error = '';
		}
		this.#saveDraft();
	}

	#saveDraft(): void {
		saveRulingDraft(this.#draft, this.#store);
	}
}
