import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { readStored } from '$lib/storage';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import { storedExtensionLog } from 'ui/rulings/ruling-arbitraries';
import { ExtendedTableFeed } from 'ui/timer/extended-tables';
import { RULING_LOG_KEY, extendedTables } from 'ui/timer/extension-board';
import { NOW, storedTimer } from 'ui/timer/timer-record-arbitraries';
import { TIMER_STATE_KEY } from 'ui/timer/timer-record';
import { TimerStore } from 'ui/timer/timer-store.svelte';
import { loadHallSource, readHall } from './hall-reading';

describe('the stored timer record, whatever the store holds', () => {
	it('opens the timer page and the hall display on the same record from anything stored', () => {
		fc.assert(
			fc.property(storedTimer, (stored) => {
				const store = new MemoryStore(stored);
				const timer = new TimerStore({ clock: new FakeClock(NOW), store });
				const source = loadHallSource(store, NOW);
				expect(source.record).toEqual(timer.snapshot());
				const hall = readHall(source, NOW);
				expect([hall.round, hall.running]).toEqual([timer.round, timer.running]);
			})
		);
	});
});

describe('the extended tables read from the stored log', () => {
	it('reads the same tables for the hall display as for the timer page', () => {
		fc.assert(
			fc.property(storedExtensionLog, (text) => {
				const store = new MemoryStore({ [TIMER_STATE_KEY]: '{"round":3}', [RULING_LOG_KEY]: text });
				const feed = new ExtendedTableFeed(new FakeClock(), () => readStored(RULING_LOG_KEY, store), extendedTables);
				expect(loadHallSource(store, 0).tablesOf(3)).toEqual(feed.tables(3));
			})
		);
	});
});
