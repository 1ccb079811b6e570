/**
 * Starts the run's history on the run's timer: every round from now on is recorded as it happens,
 * with the tables of its round that play on past its end.
 */
import type { Cancel } from '$lib/clock';
import { extendedTableFeed } from 'ui/timer/controller-instance';
import { timerStore } from 'ui/timer/timer-store.svelte';
import { roundHistory } from './round-history.svelte';

export function followRounds(): Cancel {
	const timer = timerStore();
	const feed = extendedTableFeed();
	return roundHistory().follow(timer, (round, token) => {
		const called = timer.calledRounds.find((entry) => entry.token === token);
		return feed.tables(round).map(({ table, minutes }) => ({
			table,
			minutes,
			endsAt: called ? Math.round(called.endedAt + minutes * 60_000) : null
		}));
	});
}
