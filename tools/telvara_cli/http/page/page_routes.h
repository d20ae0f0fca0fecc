#pragma once

class HttpRouter;

// GET / and GET /page/NAME: the page and its files, for anyone (the page asks for the key
// itself and sends it with each request to the API).
void AddPageRoutes(HttpRouter& router);
