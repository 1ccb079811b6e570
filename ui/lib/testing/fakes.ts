import type { Clock } from '../clock';
import type { PageVisibility } from '../visibility';

interface Pending {
	due: number;
	period: number | null;
	run: () => void;
	cancelled: boolean;
}

/** A clock for tests: time moves only through `advance`, which fires due timers in order. */
export class FakeClock implements Clock {
	#now: number;
	#pending: Pending[] = [];

	constructor(start = Date.UTC(2026, 8, 6, 9, 0, 0)) {
		this.#now = start;
	}

	now(): number {
		return this.#now;
	}

	after(ms: number, run: () => void) {
		return this.#add({ due: this.#now + ms, period: null, run, cancelled: false });
	}

	every(ms: number, run: () => void) {
		return this.#add({ due: this.#now + ms, period: ms, run, cancelled: false });
	}

	/** Number of timers still armed. */
	get armed(): number {
		return this.#pending.filter((timer) => !timer.cancelled).length;
	}

	advance(ms: number): void {
		const end = this.#now + ms;
		for (;;) {
			const next = this.#pending
				.filter((timer) => !timer.cancelled && timer.due <= end)
				.sort((a, b) => a.due - b.due)[0];
			if (!next) break;
			this.#now = next.due;
			if (next.period === null) next.cancelled = true;
			else next.due += next.period;
			next.run();
			this.#pending = this.#pending.filter((timer) => !timer.cancelled);
		}
		this.#now = end;
	}

	/** Moves the wall clock without firing anything, as a sleeping machine would. */
	jump(ms: number): void {
		this.#now += ms;
	}

	#add(timer: Pending) {
		this.#pending.push(timer);
		return () => {
			timer.cancelled = true;
		};
	}
}

/** An in-memory store; `failing` makes every access throw, `full` refuses every write as a store past its quota does. */
export class MemoryStore {
	readonly values = new Map<string, string>();
	failing = false;
	full = false;

	constructor(entries: Record<string, string> = {}) {
		for (const [key, value] of Object.entries(entries)) this.values.set(key, value);
	}

	getItem(key: string): string | null {
		if (this.failing) throw new Error('storage is disabled');
		return this.values.get(key) ?? null;
	}

	setItem(key: string, value: string): void {
		if (this.failing) throw new Error('storage is disabled');
		if (this.full) throw new DOMException('the quota has been exceeded', 'QuotaExceededError');
		this.values.set(key, value);
	}

	removeItem(key: string): void {
		if (this.failing) throw new Error('storage is disabled');
		this.values.delete(key);
	}
}

/** Page visibility for tests: `show` and `hide` tell every subscriber, as the document would. */
export class FakeVisibility implements PageVisibility {
	#visible = true;
	readonly #listeners = new Set<() => void>();

	visible(): boolean {
		return this.#visible;
	}

	subscribe(changed: () => void) {
		this.#listeners.add(changed);
		return () => void this.#listeners.delete(changed);
	}

	hide(): void {
		this.#set(false);
	}

	show(): void {
		this.#set(true);
	}

	#set(visible: boolean): void {
		if (visible === this.#visible) return;
		this.#visible = visible;
		for (const changed of [...this.#listeners]) changed();
	}
}
