/**
 * Shows `text` as an element's whole content, putting in a new text node on each change instead
 * of editing the one in place. WebKit repaints an edited text node through its display link,
 * which then runs for some twenty frames; a replaced node is drawn in the next rendering update
 * alone. For text that changes every second, such as a running timer's digits, that is the
 * difference between the window idling between seconds and waking two dozen times each second.
 */
export function freshText(element: HTMLElement, text: string): { update(next: string): void } {
	element.textContent = text;
	return {
		update(next: string) {
			if (element.textContent !== next) element.textContent = next;
		}
	};
}
