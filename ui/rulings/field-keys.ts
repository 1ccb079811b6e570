/**
 * Enter in a one-line field ends editing there: the field lets go of the focus and nothing is
 * saved. Enter that confirms an input method's conversion is left to the input method.
 */
export function blurOnEnter(event: KeyboardEvent & { currentTarget: HTMLElement }): void {
	if (event.key !== 'Enter' || event.isComposing || event.keyCode === 229) return;
	event.preventDefault();
	event.currentTarget.blur();
}
