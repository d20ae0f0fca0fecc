#pragma once

class HttpRouter;
class MessageStore;

// /v1/health (open, without any message content) and /metrics (Prometheus' text format).
void AddHealthRoutes(HttpRouter& router, MessageStore& store);
