export {
	isDesktopShell,
	isMobileShell,
	isNativeApp,
	nativeHostRedirectScript,
	NATIVE_HOST_CHECK,
	platformWord,
	deviceKind,
	type DeviceKind
} from './host';
export {
	isMobileBrowser,
	osFromUserAgent,
	type UserAgentInfo,
	type UserAgentOs
} from './user-agent';
export {
	invokeNative,
	createProgressChannel,
	releaseNativeResource,
	type NativeCommandKey,
	type ProgressChannel
} from './bridge';
export { registerWorker } from './worker';
export {
	mobilePlugins,
	type MobilePlugins,
	type MobileLocalNotifications,
	type MobileKeepAwake,
	type MobileHaptics,
	type LocalNotification,
	type ScheduleAnswer
} from './mobile-plugins';
