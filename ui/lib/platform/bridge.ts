/**
 * The only way the UI reaches native functions. Valid in the desktop program only; elsewhere
 * every call fails with a clear message and the caller takes its own path.
 */
import { desktopBridge } from './host';

/** "plugin:" + plugin name + "|" + command name, e.g. "plugin:opener|open_url". */
export type NativeCommandKey = `plugin:${string}|${string}`;

/** A progress channel: put it in a command's arguments; its handler gets the messages. */
export interface ProgressChannel {
	/** What the channel becomes in the command's arguments. */
	toJSON(): unknown;
	/** Stops handing messages to the handler, for a page that no longer wants them. */
	close(): void;
}

const NO_BRIDGE = 'native commands are only available in the desktop program';

function asError(reason: unknown): Error {
	return reason instanceof Error ? reason : new Error(String(reason));
}

/**
 * Runs a native command. Resolves with its JSON result, unchecked: the caller narrows it.
 * Rejects with an Error whose message is the shell's refusal or failure text.
 */
export async function invokeNative(
	key: NativeCommandKey,
	args: Record<string, unknown> = {}
): Promise<unknown> {
	const bridge = desktopBridge();
	if (!bridge) throw new Error(`${NO_BRIDGE} (${key})`);
	try {
		return await bridge.invoke(key, args);
	} catch (reason) {
		throw asError(reason);
	}
}

/**
 * Creates a progress channel. Throws outside the desktop program, where no command could
 * carry it anyway.
 */
export function createProgressChannel(onmessage?: (message: unknown) => void): ProgressChannel {
	const bridge = desktopBridge();
	if (!bridge || typeof bridge.Channel !== 'function') throw new Error(NO_BRIDGE);
	// The bridge script hands the shell's numbered messages over in order, each once; what is
	// left here is cutting off a handler whose page has gone away.
	let closed = false;
	const channel = new bridge.Channel((message) => {
		if (closed || !onmessage) return;
		try {
			onmessage(message);
		} catch (error) {
			console.error('[bridge] progress handler failed', error);
		}
	});
	return {
		toJSON: () => channel.toJSON(),
		close: () => {
			closed = true;
		}
	};
}

/** Releases an object held on the native side under the resource id `rid`. */
export async function releaseNativeResource(rid: number): Promise<void> {
	await invokeNative('plugin:resources|close', { rid });
}
