// POSUDPServer: the base of the point-of-sale feed devices that receive their cash registers' feeds
// as UDP datagrams.
#pragma once

#include "pos/pos_abstract_server.h"

// A feed device over UDP. The feed types of plain receipts carry the text setting "idtype", which
// says how a cash register is known: "ipaddress" by the source address of its datagrams, "port" by
// the server port on which they arrive. Threads as POSAbstractServer.
//
// FIXME: the point-of-sale feeds add the UDP ports and their settings, the receiving thread, "idtype"
// with the plain-receipt feed types, and the hand-over of each datagram to the manager.
class POSUDPServer : public POSAbstractServer {
public:
    ~POSUDPServer() override;

protected:
    POSUDPServer(dvrCore* core, dvrSharedObject<POSAbstractManager> manager);
};
