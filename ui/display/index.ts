export { default as HallDisplay } from './HallDisplay.svelte';
export { HallFollower } from './hall-follower.svelte';
export { readHall, loadHallSource, type HallReading, type HallLook } from './hall-reading';
export { IdleCursor } from './idle-cursor.svelte';
