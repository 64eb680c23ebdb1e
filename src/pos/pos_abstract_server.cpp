// The feed device base and the full-receipt feed device.
#include "pos/pos_abstract_server.h"

#include "pos/pos_manager.h"

POSAbstractServer::POSAbstractServer(dvrCore* core, dvrSharedObject<POSAbstractManager> manager)
    : dvrObject(core), dvrDevice(core), m_manager(std::move(manager))
{
    if (m_manager)
        m_manager->setServer(this);
}

POSAbstractServer::~POSAbstractServer()
{
    // The manager may outlive its feed device (a settings dialog holds it).
    if (m_manager)
        m_manager->forgetServer(this);
}

POSServer::POSServer(dvrCore* core, dvrSharedObject<POSManager> const& manager)
    : dvrObject(core), POSAbstractServer(core, dvrSharedObject<POSAbstractManager>(manager)), m_localManager(manager)
{
}

POSServer::~POSServer()
{
    deinit();
}
