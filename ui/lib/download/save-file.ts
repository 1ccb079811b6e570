/**
 * Saves a text the page made (an export) as a file of the user's. In a browser it is an ordinary
 * download: the browser decides where it goes, so no location is known. The desktop program puts
 * the page's own downloads in the user's download folder under a name of its choosing (never over
 * another file) and tells the page, asked by the download's blob address, where the file went.
 */
import { invokeNative, isDesktopShell } from '$lib/platform';

export type SavedFile = { ok: true; location: string | null } | { ok: false; message: string };

export const SAVE_FAILED_MESSAGE = 'ファイルを保存できませんでした';

/** What a save needs of its host; the page's own by default. */
export interface SaveHost {
	desktop: boolean;
	/** Tells the desktop program that the page is about to download from `url`. */
	expect(url: string): Promise<unknown>;
	/** The full path the desktop program saved the download from `url` to. */
	savedPath(url: string): Promise<unknown>;
}

const pageHost = (): SaveHost => ({
	desktop: isDesktopShell(),
	expect: (url) => invokeNative('plugin:download|expect', { url }),
	savedPath: (url) => invokeNative('plugin:download|saved_path', { url })
});

export async function saveTextFile(
	fileName: string,
	text: string,
	type: string,
	host: SaveHost = pageHost()
): Promise<SavedFile> {
	const blob = new Blob([text], { type });
	if (!host.desktop) return startBrowserDownload(fileName, blob);
	const url = URL.createObjectURL(blob);
	try {
		// The program saves only downloads the page announced before starting them.
		await host.expect(url);
		clickDownload(url, fileName);
		const answer = await host.savedPath(url);
		const path = (answer as { path?: unknown } | null)?.path;
		if (typeof path !== 'string' || path === '') throw new Error('the program gave no path');
		return { ok: true, location: path };
	} catch (error) {
		console.warn('[download] save failed', error);
		return { ok: false, message: SAVE_FAILED_MESSAGE };
	} finally {
		URL.revokeObjectURL(url);
	}
}

function clickDownload(url: string, fileName: string): void {
	const anchor = document.createElement('a');
	anchor.href = url;
	anchor.download = fileName;
	anchor.rel = 'noopener';
	anchor.style.display = 'none';
	document.body.append(anchor);
	anchor.click();
	anchor.remove();
}

export function startBrowserDownload(fileName: string, blob: Blob): SavedFile {
	try {
		const url = URL.createObjectURL(blob);
		clickDownload(url, fileName);
		// The download has read the blob by the time the click's task has run.
		setTimeout(() => URL.revokeObjectURL(url), 30_000);
		return { ok: true, location: null };
	} catch {
		return { ok: false, message: SAVE_FAILED_MESSAGE };
	}
}
