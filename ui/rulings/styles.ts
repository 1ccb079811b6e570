/** Classes shared by the ruling page's controls. */
export const fieldClass =
	'rounded-lg border border-input bg-background px-3 py-2 text-sm outline-none focus-visible:border-primary focus-visible:ring-3 focus-visible:ring-primary/25';
export const labelClass = 'text-sm font-semibold text-muted-foreground';
