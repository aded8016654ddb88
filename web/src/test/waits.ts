import { configure } from "@testing-library/react";

// How long a test waits for what it expects (findBy…, waitFor): minutes, as a slow or busy machine
// may need; an expectation that holds ends the wait at once, so only a broken one waits this long.
export const kResultWaitMs = 120_000;

configure({ asyncUtilTimeout: kResultWaitMs });
