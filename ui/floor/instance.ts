/**
 * The run's one floor sharing session, wired to the program's floor server and to what the main
 * window holds: the timer store, the advance notice, the extended tables and the break rota.
 */
import { systemClock } from '$lib/clock';
import { invokeNative, isDesktopShell } from '$lib/platform';
import { loadBreakState } from 'ui/breaks/break-record';
import { extendedTableFeed, notificationController } from 'ui/timer/controller-instance';
import { timerStore } from 'ui/timer/timer-store.svelte';
import { FloorPublisher } from './publisher';
import { FloorSharing } from './sharing.svelte';
import type { FloorSource } from './snapshot';

/** Only the desktop program has a floor server; the web edition and the mobile app have none. */
export const floorSharingOffered = (): boolean => isDesktopShell();

function mainWindowSource(): { read: () => FloorSource; watch: (changed: () => void) => () => void } {
	const timer = timerStore();
	const settings = notificationController().settings;
	const tables = extendedTableFeed();
	return {
		read: () => ({
			hall: {
				record: timer.snapshot(),
				secondsBefore: settings.prefs.secondsBefore,
				called: [...timer.calledRounds],
				tablesOf: (round) => tables.tables(round)
			},
			rota: loadBreakState().schedule
		}),
		watch: (changed) => {
			const stops = [timer.subscribe(changed), settings.subscribe(changed)];
			return () => stops.forEach((stop) => stop());
		}
	};
}

let shared: FloorSharing | undefined;

/** The run's session, created on first use; a session the program still shares (the page was loaded again) is taken up. */
export function floorSharing(): FloorSharing {
	if (shared) return shared;
	shared = new FloorSharing({
		clock: systemClock,
		invoke: (command) => invokeNative(command),
		publisher: new FloorPublisher({
			clock: systemClock,
			...mainWindowSource(),
			publish: (snapshot) => invokeNative('plugin:floor-share|publish', { snapshot })
		})
	});
	shared.resume();
	return shared;
}
