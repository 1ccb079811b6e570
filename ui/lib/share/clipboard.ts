/** Writes text to the system clipboard through the web view. */

interface ClipboardWriter {
	writeText(text: string): Promise<void>;
}

function pageClipboard(): ClipboardWriter | undefined {
	const clipboard: unknown = (globalThis as { navigator?: { clipboard?: unknown } }).navigator?.clipboard;
	if (typeof clipboard !== 'object' || clipboard === null) return undefined;
	return typeof (clipboard as { writeText?: unknown }).writeText === 'function'
		? (clipboard as ClipboardWriter)
		: undefined;
}

/** Resolves true once the text is on the clipboard, false when it could not be put there. */
export async function copyText(text: string): Promise<boolean> {
	try {
		const clipboard = pageClipboard();
		if (!clipboard) return false;
		await clipboard.writeText(text);
		return true;
	} catch {
		return false;
	}
}
