// The remote-recorder link device, as far as the core uses it.
#include "devices/device_client.h"

#include "devices/device_services.h"
#include "network/network.h"
#include "objects/setting_set.h"
#include "tools/command.h"

#include <cstdlib>
#include <utility>

namespace {

// The states in which the link carries command lines.
bool carriesLines(dvrConnection::State state)
{
    return state == dvrConnection::State::Handshaking || state == dvrConnection::State::Connected ||
           state == dvrConnection::State::Resetting;
}

// A link whose connection is being set up.
class ConnectingConnection final : public dvrConnection {
public:
    State getState() const override { return State::Connecting; }
};

} // namespace

dvrSharedObject<dvrConnection> const dvrDevice_client::s_connectingConnection(new ConnectingConnection);

bool dvrConnection::sendBytes(std::string const&)
{
    return false;
}

dvrDevice_client::dvrDevice_client(dvrCore* core, Mode mode) : dvrObject(core), dvrDevice(core), m_mode(mode)
{
    dvrSettingSet& settings = *getSettingSet();
    settings.addHidden(dvr::US("name"), DVR_VALUE_STRING);
    settings.addHidden(dvr::US("sernr"), DVR_VALUE_INT);
    settings.addHidden(dvr::US("host"), DVR_VALUE_STRING);
    settings.addHidden(dvr::US("port"), DVR_VALUE_INT);
    settings.addHidden(dvr::US("sitenumber"), DVR_VALUE_INT);
    settings.addHidden(dvr::US("disconnect"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
}

dvrDevice_client::~dvrDevice_client()
{
    deinit();
}

dvr::UString dvrDevice_client::getType() const
{
    return dvr::US("client");
}

void dvrDevice_client::handleCommand(dvrCommand const& command)
{
    dvrDevice::handleCommand(command);
    if (command.isIdent(dvr::US("disconnect")) && command.isType(dvr::US("int")) &&
        std::atoi(command.param[4].getUTF8().c_str()) != 0)
        closeLink();
}

int dvrDevice_client::getServerSerial() const
{
    return getSettingSet()->getI(dvr::US("sernr"));
}

dvrSharedObject<dvrConnection> dvrDevice_client::getConnection() const
{
    std::lock_guard lock(m_connectionLock);
    return m_connection;
}

void dvrDevice_client::setConnection(dvrSharedObject<dvrConnection> connection)
{
    bool wasConnected = false;
    bool const connected = static_cast<bool>(connection);
    {
        std::lock_guard lock(m_connectionLock);
        wasConnected = static_cast<bool>(m_connection);
        m_connection = std::move(connection);
    }
    dvrCore* const core = getCore();
    if (core == nullptr || wasConnected == connected)
        return;
    if (connected)
        dvr::deviceServices().addRecordSource(*core, getRecordSource());
    else
        dvr::deviceServices().removeRecordSource(*core, getRecordSource());
}

void dvrDevice_client::createConnection(dvrSharedObject<dvrNetwork> const& network, void*)
{
    std::lock_guard lock(m_connectionLock);
    m_network = network;
}

dvrRecordSource dvrDevice_client::getRecordSource() const
{
    return dvrRecordSource(getName(), dvr::UString());
}

void dvrDevice_client::closeLink()
{
    dvrSharedObject<dvrNetwork> network;
    {
        std::lock_guard lock(m_connectionLock);
        std::swap(network, m_network);
    }
    if (network)
        network->disconnect();
    if (!getConnection())
        return;
    setConnection(dvrSharedObject<dvrConnection>());
    if (dvrCore* const core = getCore())
        dvr::deviceServices().delCameras(*core, this);
}

dvrConnection::State dvrDevice_client::getConnectionState() const
{
    dvrSharedObject<dvrConnection> const connection = getConnection();
    return connection ? connection->getState() : dvrConnection::State::Disconnected;
}

bool dvrDevice_client::sendMessage(dvr::UString const& text)
{
    dvrSharedObject<dvrConnection> const connection = getConnection();
    if (!connection || !carriesLines(connection->getState()))
        return false;
    connection->sendBytes("\r\n" + text.getUTF8() + "\r\n");
    return true;
}

std::uint32_t dvrDevice_client::processRequest(dvrSharedObject<dvrResponseHandler> handler, dvr::UString const& text,
                                               std::int32_t interval, bool send)
{
    if (!carriesLines(getConnectionState()))
        return 0;
    std::uint32_t id = 0;
    {
        std::lock_guard<std::recursive_mutex> const lock(m_requestsMutex);
        id = ++m_lastRequestId;
        if (id == 0)
            id = ++m_lastRequestId;
        m_requests[id] = Request{text, std::move(handler), interval};
    }
    if (send)
        sendMessage(text);
    return id;
}

dvrDevice_client::Request const* dvrDevice_client::getRequest(std::uint32_t id) const
{
    std::lock_guard<std::recursive_mutex> const lock(m_requestsMutex);
    auto const found = m_requests.find(id);
    return found != m_requests.end() ? &found->second : nullptr;
}

void dvrDevice_client::deleteRequests(std::uint32_t id)
{
    Request dropped;
    std::lock_guard<std::recursive_mutex> const lock(m_requestsMutex);
    auto const found = m_requests.find(id);
    if (found == m_requests.end())
        return;
    dropped = std::move(found->second);
    m_requests.erase(found);
}
