#include "api_sendsms.h"

#include "http_router.h"

void AddSendSmsRoutes(HttpRouter&, MessageStore&) {}
