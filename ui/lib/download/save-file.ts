/**
 * Saves a text the page made (an export) as a file of the user's. In a browser it is an ordinary
 * download: the browser decides where it goes, so no location is known. Hosts that place the file
 * themselves report where it went.
 */
export type SavedFile = { ok: true; location: string | null } | { ok: false; message: string };

export const SAVE_FAILED_MESSAGE = 'ファイルを保存できませんでした';

export async function saveTextFile(fileName: string, text: string, type: string): Promise<SavedFile> {
	return startBrowserDownload(fileName, new Blob([text], { type }));
}

export function startBrowserDownload(fileName: string, blob: Blob): SavedFile {
	try {
		const url = URL.createObjectURL(blob);
		const anchor = document.createElement('a');
		anchor.href = url;
		anchor.download = fileName;
		anchor.rel = 'noopener';
		anchor.style.display = 'none';
		document.body.append(anchor);
		anchor.click();
		anchor.remove();
		// The download has read the blob by the time the click's task has run.
		setTimeout(() => URL.revokeObjectURL(url), 30_000);
		return { ok: true, location: null };
	} catch {
		return { ok: false, message: SAVE_FAILED_MESSAGE };
	}
}
