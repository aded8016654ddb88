// A stand-in for a local Ollama server on 127.0.0.1: one model, and a chat answer that is the user's text in
// capitals, so the road can tell the answer from the text it was made from. Prints its port once it listens,
// then a line for each request.
import { createServer } from "node:http";

const reply = (response, body) => {
  response.writeHead(200, { "Content-Type": "application/json" });
  response.end(JSON.stringify(body));
};

const server = createServer((request, response) => {
  let body = "";
  request.on("data", (chunk) => (body += chunk));
  request.on("end", () => {
    console.log(request.method, request.url);
    if (request.url === "/api/tags") return reply(response, { models: [{ name: "road-model" }] });
    if (request.url === "/api/chat" && request.method === "POST") {
      const messages = JSON.parse(body).messages;
      const text = messages[messages.length - 1].content;
      return reply(response, { model: "road-model", message: { role: "assistant", content: text.toUpperCase() }, done: true });
    }
    response.writeHead(404).end();
  });
});
server.listen(0, "127.0.0.1", () => console.log(server.address().port));
