/** Above this many characters an action asks before it sends the text to the provider. */
export const largeInputChars = 100_000;
