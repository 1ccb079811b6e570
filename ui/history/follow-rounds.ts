/**
 * Starts the run's history on the run's timer: every round from now on is recorded as it happens,
 * with the tables of its round that play on past its end.
 */
import type { Cancel } from '$lib/clock';
import { extendedTableFeed } from 'ui/timer/controller-instance';
import { calledRunOf } from 'ui/timer/called-rounds';
import { tableEndAfter } from 'ui/timer/extension-ends';
import { timerStore } from 'ui/timer/timer-store.svelte';
import { roundHistory } from './round-history.svelte';

export function followRounds(): Cancel {
	const timer = timerStore();
	const feed = extendedTableFeed();
	return roundHistory().follow(timer, (round, token) => {
		const endedAt = calledRunOf(timer.calledRounds, token)?.endedAt ?? null;
		return feed.tables(round).map(({ table, minutes }) => ({ table, minutes, endsAt: tableEndAfter(endedAt, minutes) }));
	});
}
