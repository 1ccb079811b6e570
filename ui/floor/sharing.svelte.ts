/**
 * The floor sharing session as the timer page's panel sees it: starting and stopping the
 * program's floor server, its state read back about once a second while the panel is open, and
 * the page address the phones open. The publisher runs exactly while the server says it shares,
 * and starts over for every new session, whose server holds no snapshot yet. Sharing lives for
 * the run, whichever page is shown; nothing about it is saved.
 */
import type { Cancel, Clock } from '$lib/clock';
import { isObject } from '$lib/guards';

export const STATUS_POLL_MS = 1000;
/** The address shown when the machine has no other: a browser on the same machine reaches it. */
export const LOOPBACK_ADDRESS = '127.0.0.1';

export type FloorShareCommand = 'plugin:floor-share|start' | 'plugin:floor-share|stop' | 'plugin:floor-share|status';

export interface ShareState {
	sharing: boolean;
	port: number | null;
	token: string | null;
	/** The machine's IPv4 addresses other than loopback; may be empty. */
	addresses: string[];
	/** Phones connected now. */
	clients: number;
}

/** Shown when the program's answer is not a sharing state: a fault of the program, not of the user. */
const UNREADABLE_STATE = 'フロア共有の状態を読み取れませんでした';

export const NOT_SHARING: ShareState = { sharing: false, port: null, token: null, addresses: [], clients: 0 };

/** The server's answer, checked; null when it is not one. */
export function readShareState(value: unknown): ShareState | null {
	if (!isObject(value) || typeof value.sharing !== 'boolean') return null;
	const { sharing, port, token, addresses, clients } = value;
	if (!Array.isArray(addresses) || !addresses.every((a) => typeof a === 'string')) return null;
	if (typeof clients !== 'number' || !Number.isInteger(clients) || clients < 0) return null;
	if (!sharing) return { ...NOT_SHARING, addresses: [] };
	if (typeof port !== 'number' || !Number.isInteger(port) || port < 1 || port > 65535) return null;
	if (typeof token !== 'string' || !/^[0-9a-f]{32}$/.test(token)) return null;
	return { sharing, port, token, addresses: [...addresses], clients };
}

/** The floor page's address on each of the machine's addresses, the loopback one when it has none. */
export function floorAddresses(state: ShareState): string[] {
	if (!state.sharing || state.port === null || state.token === null) return [];
	const hosts = state.addresses.length > 0 ? state.addresses : [LOOPBACK_ADDRESS];
	// The token rides in the fragment, which no request line carries.
	return hosts.map((host) => `http://${host}:${state.port}/floor#t=${state.token}`);
}

export interface FloorSharingOptions {
	clock: Clock;
	invoke: (command: FloorShareCommand) => Promise<unknown>;
	/** Publishes while sharing; `start` begins a session's publishing afresh. */
	publisher: { start(): void; stop(): void };
}

export class FloorSharing {
	#state: ShareState = $state.raw(NOT_SHARING);
	#busy = $state(false);
	#error: string | null = $state(null);

	readonly #options: FloorSharingOptions;
	/** The token the publisher serves; null while it is stopped. */
	#publishing: string | null = null;
	/** Requests are numbered as sent; an answer older than one already taken is dropped. */
	#sent = 0;
	#taken = 0;

	constructor(options: FloorSharingOptions) {
		this.#options = options;
	}

	get state(): ShareState {
		return this.#state;
	}
	get sharing(): boolean {
		return this.#state.sharing;
	}
	/** A start or stop is under way. */
	get busy(): boolean {
		return this.#busy;
	}
	/** Why the last start or stop failed, as the program said it; null after one that worked. */
	get error(): string | null {
		return this.#error;
	}
	/** The page addresses while sharing, the first one for the QR code. */
	get addresses(): string[] {
		return floorAddresses(this.#state);
	}
	/** Sharing on no network but the machine's own. */
	get offline(): boolean {
		return this.#state.sharing && this.#state.addresses.length === 0;
	}

	start(): Promise<void> {
		return this.#change('plugin:floor-share|start');
	}

	stop(): Promise<void> {
		return this.#change('plugin:floor-share|stop');
	}

	/** Reads the state once: a session already sharing (the page was loaded again) is published to from now. */
	resume(): void {
		this.#ask('plugin:floor-share|status').catch((error: unknown) => console.warn('[floor] status failed', error));
	}

	/** Reads the state now and about once a second until the returned stop; for the open panel. */
	watch(): Cancel {
		this.resume();
		return this.#options.clock.every(STATUS_POLL_MS, () => this.resume());
	}

	async #change(command: FloorShareCommand): Promise<void> {
		if (this.#busy) return;
		this.#busy = true;
		try {
			await this.#ask(command);
			this.#error = null;
		} catch (error) {
			this.#error = error instanceof Error ? error.message : String(error);
		} finally {
			this.#busy = false;
		}
	}

	async #ask(command: FloorShareCommand): Promise<void> {
		const number = ++this.#sent;
		const answer = await this.#options.invoke(command);
		const state = readShareState(answer);
		if (!state) throw new Error(UNREADABLE_STATE);
		if (number < this.#taken) return;
		this.#taken = number;
		this.#state = state;
		this.#follow(state);
	}

	#follow(state: ShareState): void {
		const token = state.sharing ? state.token : null;
		if (token === this.#publishing) return;
		this.#publishing = token;
		if (token === null) this.#options.publisher.stop();
		else this.#options.publisher.start();
	}
}
