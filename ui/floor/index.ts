export { default as FloorSharePanel } from './FloorSharePanel.svelte';
export { default as FloorPage } from './FloorPage.svelte';
export { floorSharing, floorSharingOffered } from './instance';
export { FLOOR_ROUTE, isFloorPage } from './route';
export { buildSnapshot, readSnapshot, type FloorSnapshot, type FloorSource } from './snapshot';
export { FloorSharing, floorAddresses, type ShareState } from './sharing.svelte';
