#pragma once

class HttpRouter;
class MessageStore;

// /v1/messages: queue a message (once for a repeated Idempotency-Key), ask for one or a page,
// take one back.
void AddMessageRoutes(HttpRouter& router, MessageStore& store);
