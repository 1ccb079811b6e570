/**
 * Puts the frame still together for one window and shows it: the layout that fits the width,
 * the timer page in its main area, each dial's prototype for its look with the figures written
 * in, a copy of the extension board's drawn line for each extended table, and the navigation's
 * badges as the live frame first draws them.
 */
import { localClockText } from '$lib/time-text';
import type { TableEnd } from 'ui/timer/extension-ends';
import type { FrameLayoutName } from '../breakpoints';
import { DRAWN_EXTENSION, DRAWN_ROUND, FRAME_STILL_ID, PART, dialKey } from './frame-still';
import type { StillDial, StillFigures } from './still-figures';

function part(still: Element, attribute: string, value = ''): Element | null {
	const template = still.querySelector(`template[${attribute}="${value}"]`);
	return template instanceof HTMLTemplateElement ? template.content.firstElementChild : null;
}

/** A copy of the first element of the template `attribute`="`value`", or of the element so marked inside it. */
function copyOf(still: Element, attribute: string, value: string): Element | null {
	const template = still.querySelector(`template[${attribute}=""]`);
	const marked = template instanceof HTMLTemplateElement ? template.content.querySelector(`[${attribute}="${value}"]`) : null;
	return (marked?.firstElementChild?.cloneNode(true) as Element | undefined) ?? null;
}

function fillDial(still: Element, shown: Element, figure: StillDial): void {
	const dial = copyOf(still, PART.dial, dialKey(figure.dial, figure.look));
	if (!dial) return;
	const text = dial.querySelector('[data-dial-text]');
	if (text) text.textContent = figure.reading.text;
	dial.setAttribute('aria-label', figure.reading.spoken);
	const ring = dial.querySelector('circle[stroke-dasharray]');
	if (ring) {
		const circumference = Number(ring.getAttribute('stroke-dasharray'));
		ring.setAttribute('stroke-dashoffset', String(circumference * (1 - figure.ringFraction)));
	}
	shown.replaceWith(dial);
}

/**
 * Puts the icon `name` (one the still keeps, see FrameStill) in place of the page's icon drawn as
 * either of `drawn` (their lucide names), outside `apart`: the drawing shows whichever the
 * build's defaults chose.
 */
function showIcon(still: Element, page: Element, drawn: readonly string[], name: string, apart?: Element | null): void {
	const icon = [...page.querySelectorAll(drawn.map((shown) => `svg.lucide-${shown}`).join(', '))].find((found) => !apart?.contains(found));
	const replacement = copyOf(still, PART.icon, name);
	if (icon && replacement) icon.replaceWith(replacement);
}

/** Writes `value` where `element`'s own text has the drawn `drawn`. */
function rewrite(element: Element | null | undefined, drawn: string | number, value: string | number): void {
	const text = [...(element?.childNodes ?? [])].find((node) => node.nodeType === node.TEXT_NODE && node.textContent?.includes(String(drawn)));
	if (text) text.textContent = (text.textContent ?? '').replace(String(drawn), String(value));
}

/** The drawn line of the board made into `row`'s: the parts of the board's line (ExtendedTableRow) it shows, their texts rewritten. */
function boardLine(drawn: Element, row: TableEnd): Element {
	const line = drawn.cloneNode(true) as Element;
	line.setAttribute('data-extension-table', row.table);
	line.setAttribute('data-extension-round', String(row.round));
	const [name, minutes, end] = line.children;
	const earlier = line.querySelector('[data-extension-earlier]');
	if (row.current) earlier?.remove();
	else rewrite(earlier, DRAWN_EXTENSION.round, row.round);
	rewrite(name?.lastElementChild, DRAWN_EXTENSION.table, row.table);
	rewrite(minutes, DRAWN_EXTENSION.minutes, row.minutes);
	const time = end?.querySelector('time');
	if (row.endsAt === null) end?.remove();
	else if (time) {
		time.setAttribute('datetime', new Date(row.endsAt).toISOString());
		time.textContent = localClockText(row.endsAt, true);
	}
	return line;
}

function fillBoard(page: Element, rows: readonly TableEnd[]): void {
	const board = page.querySelector('[data-extension-board]');
	const drawn = board?.querySelector('[data-extension-table]');
	if (rows.length === 0 || !drawn?.parentElement) {
		board?.remove();
		return;
	}
	drawn.parentElement.replaceChildren(...rows.map((row) => boardLine(drawn, row)));
}

function fillTimerPage(still: Element, page: Element, figures: StillFigures): void {
	const label = page.querySelector('[data-round-label]');
	if (label) label.textContent = (label.textContent ?? '').replace(String(DRAWN_ROUND), String(figures.round));
	// The first round has an empty place of the same size where the previous-round button is.
	const previous = page.querySelector('[data-round-navigator]')?.firstElementChild;
	if (previous instanceof HTMLElement && figures.round <= 1) previous.style.visibility = 'hidden';
	if (!figures.started) page.querySelector('[data-round-share]')?.remove();
	if (!figures.floorShare) page.querySelector(`[${PART.floorShare}]`)?.remove();
	const banner = page.querySelector('[data-notification-banner]');
	if (!figures.banner) banner?.remove();
	showIcon(still, page, ['volume-2', 'volume-x'], figures.muted ? 'VolumeX' : 'Volume2');
	showIcon(still, page, ['bell', 'bell-off'], figures.notificationsOn ? 'Bell' : 'BellOff', banner);
	for (const shown of page.querySelectorAll('[data-timer-dial]')) {
		const figure = figures.dials.find((dial) => dial.dial === shown.getAttribute('data-timer-dial'));
		if (figure) fillDial(still, shown, figure);
	}
	fillBoard(page, figures.board);
}

function fillNavigation(layout: Element, figures: StillFigures): void {
	for (const box of layout.querySelectorAll<HTMLElement>('[data-timer-indicator]')) {
		const shown = figures.indicator?.[box.dataset.timerIndicator === 'clock' ? 'clock' : 'badge'];
		if (!shown) {
			box.remove();
			continue;
		}
		// Set through the style object: the page's policy admits no style attributes.
		box.style.width = shown.width;
		if (box.firstElementChild) box.firstElementChild.textContent = shown.text;
	}
	for (const count of layout.querySelectorAll<HTMLElement>('[data-ruling-count]')) {
		if (figures.rulingCount <= 0) count.remove();
		else if (count.dataset.rulingCount === 'number') count.textContent = String(figures.rulingCount);
	}
}

/** Shows the still with `figures` in `layout`; false when the page carries no still to show. */
export function showFrameStill(doc: Document, figures: StillFigures, layout: FrameLayoutName): boolean {
	const still = doc.getElementById(FRAME_STILL_ID);
	if (!still) return false;
	const frame = part(still, PART.layout, layout)?.cloneNode(true) as Element | undefined;
	const page = part(still, PART.timerPage)?.cloneNode(true) as Element | undefined;
	const place = frame?.querySelector(`[${PART.page}]`);
	if (!frame || !page || !place) return false;
	fillTimerPage(still, page, figures);
	fillNavigation(frame, figures);
	place.replaceWith(page);
	still.append(frame);
	still.hidden = false;
	return true;
}
