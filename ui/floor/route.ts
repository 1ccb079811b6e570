/** Where the program's floor server serves the floor page; the root layout leaves it bare. */
export const FLOOR_ROUTE = '/floor';

export const isFloorPage = (pathname: string): boolean => pathname === FLOOR_ROUTE || pathname === `${FLOOR_ROUTE}.html`;
