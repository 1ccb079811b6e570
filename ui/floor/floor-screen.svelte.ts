/**
 * The floor page's screen: the viewer's reading, drawn again when a snapshot or the status
 * changes and on each shown second while a timer counts, only while the page is visible.
 */
import type { Cancel, Clock } from '$lib/clock';
import { DrawingTicker } from '$lib/drawing-ticker';
import type { PageVisibility } from '$lib/visibility';
import { msToNextFloorChange, type FloorReading } from './floor-reading';
import { FloorViewer, type FloorLink, type FloorStatus } from './floor-viewer.svelte';

export class FloorScreen {
	reading: FloorReading | null = $state.raw(null);
	readonly #viewer: FloorViewer;
	readonly #ticker: DrawingTicker;

	constructor(clock: Clock, link: FloorLink, visibility: PageVisibility) {
		this.#viewer = new FloorViewer(clock, link, () => this.#redraw());
		this.#ticker = new DrawingTicker({
			clock,
			visibility,
			nextChange: () => {
				const { snapshot, status } = this.#viewer;
				return snapshot && status !== 'ended' ? msToNextFloorChange(snapshot, this.#viewer.laptopNow()) : null;
			},
			tick: () => (this.reading = this.#viewer.reading())
		});
	}

	get status(): FloorStatus {
		return this.#viewer.status;
	}

	start(): Cancel {
		const stopTicker = this.#ticker.start();
		const stopViewer = this.#viewer.start();
		return () => {
			stopViewer();
			stopTicker();
		};
	}

	#redraw(): void {
		this.reading = this.#viewer.reading();
		this.#ticker.rearm();
	}
}
