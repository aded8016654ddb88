// Runs the sensitive check for the page, away from the thread that handles typing.
import { looksSensitiveText } from "./sensitive";

export interface CheckRequest {
  id: number;
  text: string;
}

export interface CheckReply {
  id: number;
  sensitive: boolean;
}

addEventListener("message", (event: MessageEvent<CheckRequest>) => {
  const reply: CheckReply = { id: event.data.id, sensitive: looksSensitiveText(event.data.text) };
  postMessage(reply);
});
