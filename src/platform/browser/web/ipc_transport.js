(message) =>
    fetch(__TAVIMORE_IPC_URL__, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(message),
      credentials: "same-origin",
      cache: "no-store",
    }).then((response) => response.json())
