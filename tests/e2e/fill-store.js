// A page function (it is sent to the page as its text, so it uses nothing from outside itself):
// fills the page's store under `key` with one value of `unit` repeated as often as the store
// takes, to within one unit of its quota, and returns that count. Later writes that grow the
// store are then refused, as they are in a store that has filled up over months of use.
/** @param {string} key @param {string} unit */
export function fillStore(key, unit) {
	const fits = (/** @type {number} */ count) => {
		try {
			localStorage.setItem(key, unit.repeat(count));
			return true;
		} catch {
			return false;
		}
	};
	let low = 0;
	let high = 1024;
	while (fits(high)) {
		low = high;
		high *= 2;
	}
	while (high - low > 1) {
		const middle = Math.floor((low + high) / 2);
		if (fits(middle)) low = middle;
		else high = middle;
	}
	fits(low);
	return low;
}
