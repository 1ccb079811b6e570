export { default as MatchingPage } from './MatchingPage.svelte';
export { Matching, CAMERA_ERROR, HTTPS_ERROR, type MatchingView, type Scan } from './matching.svelte';
export { LEGACY_MATCHING_URL_KEY, MATCHING_URL_KEY, loadSavedUrl, sharedText } from './matching-url';
export { QrScan, type CameraFeed, type QrDecoder } from './qr-scan';
