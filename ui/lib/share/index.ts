export { SHARE_TARGETS, type ShareTarget, type ShareTargetId } from './targets';
export { openExternal } from './open-external';
export { isHttpsUrl } from './web-url';
export { installLinkInterception } from './link-interception';
export { copyText } from './clipboard';
export { shareToTarget } from './share-to-target';
export { canUseSystemShare, shareViaSystem, isShareCancel } from './system-share';
export { default as SharePanel } from './SharePanel.svelte';
