// The mode of a repurposed web server: the handle of its server, made and released where the server's
// class is known.
#include "web/server/repurposed_http_server_mode.h"

#include "web/server/device_http_server.h"

dvrRepurposedHTTPServerMode::dvrRepurposedHTTPServerMode(dvrSharedObject<dvrDevice_httpServer> const& server)
    : m_server(server)
{
}

dvrRepurposedHTTPServerMode::~dvrRepurposedHTTPServerMode() = default;
