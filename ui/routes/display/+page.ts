// The hall display runs in the browser only: prerendered as an empty page shell, like "/app".
export const ssr = false;
