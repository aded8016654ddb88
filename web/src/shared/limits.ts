/** Above this many characters an action asks before it sends the text to the provider. */
export const largeInputChars = 100_000;

/**
 * Up to this many characters the main input's text reaches the panel at each keystroke; a longer one once
 * typing pauses, since reading a long text out of the text area and handing it round at every keystroke is
 * what made typing in it slow.
 */
export const typedAtOnceChars = 8 * 1024;
