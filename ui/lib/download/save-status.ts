/**
 * The outcome of saving an export, as the page tells it beside its button: where the file went,
 * that the browser downloaded it, or why it could not be saved.
 */
import type { SavedFile } from './save-file';

export type SaveStatus =
	| { state: 'idle' }
	| { state: 'saving' }
	| { state: 'done'; message: string }
	| { state: 'failed'; message: string };

/** Saves through `save`; a save that throws is logged under `tag` and told as `failedMessage`. */
export async function saveWithStatus(
	fileName: string,
	save: () => Promise<SavedFile>,
	failedMessage: string,
	tag: string
): Promise<SaveStatus> {
	let result: SavedFile;
	try {
		result = await save();
	} catch (error) {
		console.error(`[${tag}] export failed`, error);
		result = { ok: false, message: failedMessage };
	}
	if (!result.ok) return { state: 'failed', message: result.message || failedMessage };
	if (result.location === null) return { state: 'done', message: `${fileName} をダウンロードしました` };
	return { state: 'done', message: `保存しました: ${result.location}` };
}
