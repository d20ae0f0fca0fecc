#pragma once

class HttpRouter;
class MessageStore;

// /v1/webhooks: register one (its secret shown once), list, remove, and its deliveries.
void AddWebhookRoutes(HttpRouter& router, MessageStore& store);
