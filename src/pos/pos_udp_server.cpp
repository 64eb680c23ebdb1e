// The UDP feed device base.
#include "pos/pos_udp_server.h"

POSUDPServer::POSUDPServer(dvrCore* core, dvrSharedObject<POSAbstractManager> manager)
    : dvrObject(core), POSAbstractServer(core, std::move(manager))
{
}

POSUDPServer::~POSUDPServer() = default;
