#pragma once

class HttpRouter;
class MessageStore;

// /cgi-bin/sendsms (GET and POST), with the parameters that monitoring and telephony programs
// send to SMS gateways: username, password (a key of the store), to, text, charset, dlr-url
// (%d the report's status, %p the number) and dlr-mask. "0: Accepted for delivery".
void AddSendSmsRoutes(HttpRouter& router, MessageStore& store);
