/**
 * Enter in a single-line field that should act at once. The frame blurs such fields on Enter
 * (ending the input there), which also stops the browser's own form submission, so a field that
 * acts on Enter listens for it itself.
 */
export function isActingEnter(event: KeyboardEvent): boolean {
	// Enter that confirms a text conversion (IME) is not meant for the field.
	return event.key === 'Enter' && !event.isComposing && event.keyCode !== 229;
}
