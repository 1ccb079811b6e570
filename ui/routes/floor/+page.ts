// The floor page runs in the phone's browser only: prerendered as an empty page shell, which the
// program's floor server sends at "/floor".
export const ssr = false;
