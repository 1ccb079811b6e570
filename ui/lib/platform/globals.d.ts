/**
 * Globals that the native hosts put on the page before any page script runs. Only the modules
 * in this folder read them; everything else asks the platform module.
 */

declare global {
	/**
	 * The desktop program's bridge object: frozen and non-writable, defined only in the top
	 * frame of the program's own pages.
	 */
	interface QuilletDesktopBridge {
		/** Runs a native command; rejects with an Error carrying the refusal or failure text. */
		invoke(cmd: string, args?: object): Promise<unknown>;
		/**
		 * A progress channel. Put the object itself in a command's arguments: it serialises to
		 * a reference the shell sends numbered messages to, which reach `onmessage` in order.
		 */
		readonly Channel: new (onmessage?: (message: unknown) => void) => QuilletDesktopChannel;
	}

	interface QuilletDesktopChannel {
		toJSON(): unknown;
	}

	/** The mobile app host's object. */
	interface QuilletMobileHost {
		/** Exactly true when the page runs inside the mobile app. */
		isNativeApp(): boolean;
		/** The mobile system: "ios", "android" or another word. */
		getPlatform(): string;
		/** Local-notification plugin; checked and wrapped by `mobilePlugins()`. */
		readonly localNotifications?: unknown;
		/** Keep-awake plugin; checked and wrapped by `mobilePlugins()`. */
		readonly keepAwake?: unknown;
		/** Haptics plugin; checked and wrapped by `mobilePlugins()`. */
		readonly haptics?: unknown;
		/** In-app browser; checked and wrapped by `mobileInAppBrowser()`. */
		readonly browser?: unknown;
		/** System share sheet; checked and wrapped by `mobileShareSheet()`. */
		readonly share?: unknown;
	}

	interface Window {
		readonly __QUILLET__?: QuilletDesktopBridge;
		readonly QuilletMobile?: QuilletMobileHost;
	}
}

export {};
