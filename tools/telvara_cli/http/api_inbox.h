#pragma once

#include <functional>

class HttpRouter;
class MessageStore;

// /v1/inbox and /v1/reports: what came after an id, a page at a time; with wait=S the request
// is held until something comes or S seconds (at most 60) pass.
// The function it gives answers every request held, with what there is, for an http that ends.
std::function<void()> AddInboxRoutes(HttpRouter& router, MessageStore& store);
