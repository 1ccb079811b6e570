// Every page is prerendered: the site pages with their content, "/app" and "/display" as empty
// page shells. The fallback page answers any other path with the error page.
export const prerender = true;
