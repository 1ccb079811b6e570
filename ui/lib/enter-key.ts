/**
 * The one Enter-key rule of the UI: Enter acts unless an input method (IME) is composing, since
 * that Enter confirms a text conversion and is not meant for the field. The frame blurs every
 * single-line field on Enter (ending the input there) and submits the field's form, so a page acts
 * on Enter by listening for its form's submission.
 */
export function isActingEnter(event: KeyboardEvent): boolean {
	// Some browsers report a composing Enter only through the legacy key code 229.
	return event.key === 'Enter' && !event.isComposing && event.keyCode !== 229;
}

/** Enter in a one-line field ends editing there: the field lets go of the focus. */
export function blurOnEnter(event: KeyboardEvent & { currentTarget: HTMLElement }): void {
	if (!isActingEnter(event)) return;
	event.preventDefault();
	event.currentTarget.blur();
}
