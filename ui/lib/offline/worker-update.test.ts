import { describe, expect, it, vi } from 'vitest';
import { reloadOnTakeOver, watchForWaitingWorker, type UpdateContainer, type UpdateRegistration, type UpdateWorker } from './worker-update';

class FakeWorker implements UpdateWorker {
	state = 'installing';
	readonly messages: unknown[] = [];
	#listeners: (() => void)[] = [];
	postMessage(message: unknown) {
		this.messages.push(message);
	}
	addEventListener(_type: 'statechange', listener: () => void) {
		this.#listeners.push(listener);
	}
	become(state: string) {
		this.state = state;
		for (const listener of this.#listeners) listener();
	}
}

class FakeRegistration implements UpdateRegistration {
	waiting: FakeWorker | null = null;
	installing: FakeWorker | null = null;
	#found = new Set<() => void>();
	addEventListener(_type: 'updatefound', listener: () => void) {
		this.#found.add(listener);
	}
	removeEventListener(_type: 'updatefound', listener: () => void) {
		this.#found.delete(listener);
	}
	/** A newer worker installs and then waits. */
	install(worker: FakeWorker) {
		this.installing = worker;
		for (const listener of this.#found) listener();
		this.installing = null;
		this.waiting = worker;
		worker.become('installed');
	}
}

function fakeContainer(controller: unknown, registration: FakeRegistration | undefined) {
	const changes = new Set<() => void>();
	const container: UpdateContainer & { controller: unknown; change(): void } = {
		controller,
		// Without a registration the browser's "ready" never settles.
		ready: registration ? Promise.resolve(registration) : new Promise(() => {}),
		addEventListener: (_type, listener) => changes.add(listener),
		removeEventListener: (_type, listener) => changes.delete(listener),
		change() {
			for (const listener of changes) listener();
		}
	};
	return container;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('offering a new build', () => {
	it('offers a worker already waiting when the page starts, and its action asks it to take over', async () => {
		const registration = new FakeRegistration();
		const waiting = new FakeWorker();
		registration.waiting = waiting;
		const offer = vi.fn();
		watchForWaitingWorker(fakeContainer({}, registration), offer);
		await settle();
		expect(offer).toHaveBeenCalledTimes(1);
		offer.mock.calls[0]?.[0]();
		expect(waiting.messages).toEqual([{ type: 'SKIP_WAITING' }]);
	});

	it('offers a worker that finishes installing later, once', async () => {
		const registration = new FakeRegistration();
		const offer = vi.fn();
		watchForWaitingWorker(fakeContainer({}, registration), offer);
		await settle();
		expect(offer).not.toHaveBeenCalled();
		registration.install(new FakeWorker());
		registration.install(new FakeWorker());
		expect(offer).toHaveBeenCalledTimes(1);
	});

	it('offers a worker that was already installing when the page started', async () => {
		const registration = new FakeRegistration();
		const installing = new FakeWorker();
		registration.installing = installing;
		const offer = vi.fn();
		watchForWaitingWorker(fakeContainer({}, registration), offer);
		await settle();
		registration.installing = null;
		registration.waiting = installing;
		installing.become('installed');
		expect(offer).toHaveBeenCalledTimes(1);
	});

	it.each([
		{ name: 'a page no worker served (the first worker takes it by itself)', controller: null, registration: new FakeRegistration() },
		{ name: 'no registration', controller: {}, registration: undefined }
	])('offers nothing for $name', async ({ controller, registration }) => {
		const offer = vi.fn();
		watchForWaitingWorker(fakeContainer(controller, registration), offer);
		await settle();
		registration?.install(new FakeWorker());
		expect(offer).not.toHaveBeenCalled();
	});

	it('offers nothing after the watch stopped', async () => {
		const registration = new FakeRegistration();
		const offer = vi.fn();
		const stop = watchForWaitingWorker(fakeContainer({}, registration), offer);
		await settle();
		stop();
		registration.install(new FakeWorker());
		expect(offer).not.toHaveBeenCalled();
	});
});

describe('reloading when a newer worker takes over', () => {
	it.each([
		{ name: 'a page a worker served', controller: {}, reloads: 1 },
		{ name: 'a first visit, claimed by the first worker and then taken over again', controller: null, reloads: 1 }
	])('$name', ({ controller, reloads }) => {
		const container = fakeContainer(controller, undefined);
		const reload = vi.fn();
		reloadOnTakeOver(container, reload);
		container.change();
		container.change();
		expect(reload).toHaveBeenCalledTimes(reloads);
	});

	it('does not reload a first visit when the first worker claims it', () => {
		const container = fakeContainer(null, undefined);
		const reload = vi.fn();
		const stop = reloadOnTakeOver(container, reload);
		container.change();
		expect(reload).not.toHaveBeenCalled();
		stop();
		container.change();
		expect(reload).not.toHaveBeenCalled();
	});
});
