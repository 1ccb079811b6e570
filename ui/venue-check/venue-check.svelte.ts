/**
 * The venue check an organiser runs before the players sit down: the alert tone, a test
 * notification through the round's own alert path, the screen kept awake, the system clock's
 * synchronisation and the data folder, one after the other, each with its line of result. The
 * tone and the notification need the user's word; the rest answer by themselves. It changes no
 * setting and sends nothing off the machine.
 */
export type CheckId = 'tone' | 'notification' | 'keep-awake' | 'clock' | 'data';

/** 'ask' waits for the user's answer to the line's question. */
export type CheckState = 'waiting' | 'running' | 'ask' | 'ok' | 'failed' | 'unknown';

export interface CheckLine {
	id: CheckId;
	label: string;
	state: CheckState;
	/** The result in words, or the question while it asks. */
	text: string;
}

/** What a reading found: passed, failed, or could not tell; with its words. */
export interface Reading {
	state: 'ok' | 'failed' | 'unknown';
	text: string;
}

export interface VenueCheckDeps {
	playTone(): void;
	/** Sends the test notification the way a round's alerts go; rejects when it cannot. */
	sendTestNotification(): Promise<void>;
	/** Asks for the screen to stay awake and lets go at once. */
	keepAwake(): Promise<Reading>;
	clock(): Promise<Reading>;
	dataFolder(): Promise<Reading>;
}

const LABELS: Record<CheckId, string> = {
	tone: 'アラート音',
	notification: '通知',
	'keep-awake': '画面の点灯',
	clock: '時刻の同期',
	data: 'データの保存'
};

const QUESTIONS = {
	tone: 'アラート音が聞こえましたか？',
	notification: 'テスト通知が表示されましたか？'
} as const;

const ANSWERS = {
	tone: { yes: '聞こえました', no: '聞こえませんでした。音量と音の出力先を確認してください' },
	notification: { yes: '表示されました', no: '表示されませんでした。通知の設定を確認してください' }
} as const;

const ORDER: readonly CheckId[] = ['tone', 'notification', 'keep-awake', 'clock', 'data'];

const fresh = (): CheckLine[] => ORDER.map((id) => ({ id, label: LABELS[id], state: 'waiting', text: '' }));

export class VenueCheck {
	#lines: readonly CheckLine[] = $state.raw(fresh());
	readonly #deps: VenueCheckDeps;
	#running = false;

	constructor(deps: VenueCheckDeps) {
		this.#deps = deps;
	}

	get lines(): readonly CheckLine[] {
		return this.#lines;
	}

	/** The line waiting for the user's answer, if any. */
	get asking(): CheckLine | undefined {
		return this.#lines.find((line) => line.state === 'ask');
	}

	get running(): boolean {
		return this.#running;
	}

	/** Starts from the first line; call it from the user's press, which lets the tone sound. */
	start(): void {
		if (this.#running) return;
		this.#running = true;
		this.#lines = fresh();
		this.#askAbout('tone', () => this.#deps.playTone());
	}

	/** The user's answer to the line that asks; the next lines run from the same press. */
	answer(yes: boolean): void {
		const line = this.asking;
		if (!line || (line.id !== 'tone' && line.id !== 'notification')) return;
		const words = ANSWERS[line.id];
		this.#set(line.id, yes ? 'ok' : 'failed', yes ? words.yes : words.no);
		if (line.id === 'tone') void this.#sendNotification();
		else void this.#readTheRest();
	}

	#askAbout(id: 'tone' | 'notification', act: () => void): void {
		try {
			act();
			this.#set(id, 'ask', QUESTIONS[id]);
		} catch {
			this.#set(id, 'failed', id === 'tone' ? 'アラート音を鳴らせませんでした' : 'テスト通知を送れませんでした');
			if (id === 'tone') void this.#sendNotification();
			else void this.#readTheRest();
		}
	}

	async #sendNotification(): Promise<void> {
		this.#set('notification', 'running', '');
		try {
			await this.#deps.sendTestNotification();
			this.#set('notification', 'ask', QUESTIONS.notification);
		} catch (error) {
			this.#set('notification', 'failed', error instanceof Error && error.message ? error.message : 'テスト通知を送れませんでした');
			await this.#readTheRest();
		}
	}

	async #readTheRest(): Promise<void> {
		const readings: [CheckId, () => Promise<Reading>][] = [
			['keep-awake', () => this.#deps.keepAwake()],
			['clock', () => this.#deps.clock()],
			['data', () => this.#deps.dataFolder()]
		];
		for (const [id, read] of readings) {
			this.#set(id, 'running', '');
			let reading: Reading;
			try {
				reading = await read();
			} catch {
				reading = { state: 'unknown', text: '不明' };
			}
			this.#set(id, reading.state, reading.text);
		}
		this.#running = false;
	}

	#set(id: CheckId, state: CheckState, text: string): void {
		this.#lines = this.#lines.map((line) => (line.id === id ? { ...line, state, text } : line));
	}
}
