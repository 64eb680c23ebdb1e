// The recorder protocol server device: its settings, start and stop, setting changes and the
// admission of new connections.
#include "server/device_server.h"

#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "network/network.h"
#include "network/tls.h"
#include "objects/setting_set.h"
#include "runtime/statistic.h"
#include "server/key_auth_manager.h"
#include "server/server_accepter_thread.h"
#include "server/server_thread.h"
#include "tools/command.h"
#include "users/login_throttle.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

dvrDevice* createServerDevice(char const*, void*)
{
    return new dvrDevice_server(dvr::deviceServices().core());
}

dvr::DeviceAdder const s_serverAdder(PeripheralFactory<dvrDevice>(0, "server", "Local server", &createServerDevice,
                                                                  nullptr, nullptr, dvr::Cameraness::NotCamera,
                                                                  dvr::DeviceCategory::Service));

dvr::UString tr(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

} // namespace

dvrDevice_server::dvrDevice_server(dvrCore* core)
    : dvrObject(core), dvrDevice(core), m_keyAuth(std::make_unique<KeyAuthManager>()),
      m_loginThrottle(std::make_unique<dvr::LoginThrottle>())
{
    addBrokenInfoSetting();
    addSettings();
}

dvrDevice_server::~dvrDevice_server()
{
    deinit();
    m_captureRequest = dvr::RequestHandle();
}

void dvrDevice_server::addSettings()
{
    dvrSettingSet& settings = *getSettingSet();
    settings.add(dvr::US("port"), tr("Server port"),
                 tr("The TCP port for incoming connections. Has to match the port setting on the connecting client."),
                 {DVR_TEXT, DVR_VALUE_INT});
    settings.setIn(dvr::US("port"), 9191);

    // No choice to never encrypt: password logins need an encrypted connection, so it would lock every
    // user out (see handleCommand).
    dvr::UString const labels[2] = {tr("Prefer encrypted connections"), tr("Only allow encrypted connections")};
    dvr::UString const descriptions[2] = {
        tr("Uses encryption if the client requests an encrypted connection; otherwise the connection will be "
           "unencrypted."),
        tr("Does not accept connections from clients that do not request encryption.")};
    dvr::UString tooltip;
    for (int choice = 0; choice < 2; ++choice) {
        if (choice > 0)
            tooltip += dvr::US("\n\n");
        tooltip += labels[choice] + dvr::US(": ") + descriptions[choice];
    }
    settings.add(dvr::US("encryptionpolicy"), tr("Encryption policy"), tooltip, {DVR_CHOICE, DVR_VALUE_INT});
    for (int choice = 0; choice < 2; ++choice)
        settings.addOption(dvr::US("encryptionpolicy"), labels[choice], choice);
    settings.setIn(dvr::US("encryptionpolicy"), 0);

    settings.add(dvr::US("server_tls_fingerprint"), tr("Server fingerprint"), dvr::UString(),
                 {DVR_FINGERPRINT, DVR_VALUE_STRING}, DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    std::string const fingerprint = dvrnet::credentialsFileFingerprint(dvrnet::serverCredentialsPath());
    settings.setSn(dvr::US("server_tls_fingerprint"),
                   fingerprint.empty() ? tr("Unknown") : dvr::UString::fromUTF8(fingerprint));

    settings.add(dvr::US("maxconns"), tr("Maximum number of connections"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT},
                 {1, 999}, 0x400);
    settings.setIn(dvr::US("maxconns"), 999);
    settings.add(dvr::US("maxprelogin"), tr("Maximum number of connections waiting for login"),
                 tr("When this many connections have not logged in yet, a new connection closes the one of them "
                    "that has been quiet longest; one address may hold half of them. A connection that has not "
                    "logged in within 30 seconds is closed."),
                 {DVR_NUMBER, DVR_VALUE_INT}, {1, 999}, 0);
    settings.setIn(dvr::US("maxprelogin"), 64);
    settings.add(dvr::US("dropinactive"),
                 tr("Drop the connection with the longest period inactivity when limit is reached."), dvr::UString(),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.add(dvr::US("broadcastonlan"), tr("Automatically discoverable"),
                 tr("Show this recorder to the remote software in this network."), {DVR_CHECKBOX, DVR_VALUE_INT},
                 {0, 1}, 0);
    settings.setIn(dvr::US("broadcastonlan"), 1);
    settings.add(dvr::US("avoidrecompress"), tr("Avoid recompression"),
                 tr("The camera images are sent to the remote software unchanged."), {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.add(dvr::US("allowconnectionforwarding"), tr("Allow connection forwarding"),
                 tr("This allows forwarding all open connections to any clients requesting them. A connection must "
                    "be logged in with admin user for it to be forwarded, but the client will use the same "
                    "permissions it has on this server."),
                 {DVR_CHECKBOX, DVR_VALUE_INT}, {0, 1}, 0);
    settings.add(dvr::US("connectioncount"), tr("Connection count"), dvr::UString(), {DVR_TEXT, DVR_VALUE_INT},
                 DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    settings.add(dvr::US("connectionlist"), tr("Connections"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING},
                 DVR_SETTING_READONLY | DVR_SETTING_MULTILINE | DVR_SETTING_NOSAVE);
    settings.add(dvr::US("disconnectall"), tr("Disconnect all"), dvr::UString(), {DVR_BUTTON, DVR_VALUE_INT},
                 DVR_SETTING_NOSAVE);
}

dvr::UString dvrDevice_server::getType() const
{
    return dvr::US("server");
}

dvr::Statistic& dvrDevice_server::serverThreadCount()
{
    static dvr::Statistic statistic(dvr::US("Server thread count"), dvr::UString(), 0);
    return statistic;
}

bool dvrDevice_server::doInit()
{
    m_captureRequest = requestCapture();
    return dvrDevice::doInit();
}

bool dvrDevice_server::startCapture()
{
    if (!dvrDevice::startCapture())
        return false;
    std::string bindHost;
    {
        std::lock_guard lock(m_optionsLock);
        bindHost = m_bindHost;
    }
    auto accepter = std::make_unique<dvrServerAccepterThread>(this);
    if (!accepter->init(getSettingSet()->getI(dvr::US("port")), bindHost)) {
        accepter.reset();
        dvrDevice::stopCapture();
        return false;
    }
    m_accepter = std::move(accepter);
    if (getSettingSet()->getI(dvr::US("broadcastonlan")) != 0) {
        getSettingSet()->setI(dvr::US("broadcastonlan"), 0);
        getSettingSet()->setI(dvr::US("broadcastonlan"), 1);
    }
    return true;
}

void dvrDevice_server::stopCapture()
{
    m_accepter.reset();
    {
        std::lock_guard lock(m_connectionLock);
        m_waiting.closeAll();
        while (!m_connections.empty()) {
            closeConnection(m_connections.begin());
            serverThreadCount() = static_cast<long long>(m_connections.size());
        }
    }
    dvrDevice::stopCapture();
}

void dvrDevice_server::handleCommand(dvrCommand const& command)
{
    dvrSettingSet& settings = *getSettingSet();
    if (command.isType(dvr::US("string"))) {
        settings.setSn(command.param[2], command.param[4]);
        return;
    }
    if (!command.isType(dvr::US("int")))
        return;
    int const value = std::atoi(command.param[4].getUTF8().c_str());
    if (!settings.has(command.param[2]))
        return;
    if (command.isIdent(dvr::US("encryptionpolicy"))) {
        // A setter that stored the value before its command came here finds the kept one put back.
        if (value != 0 && value != 1) {
            int const kept = m_encryptionPolicy.load();
            wxLogError("[SERVER] The encryption policy %d is refused and %d kept: only 0 (prefer encrypted "
                       "connections) and 1 (only encrypted connections) are offered, since password logins need "
                       "an encrypted connection and a policy without encryption would lock every user out.",
                       value, kept);
            settings.setIn(command.param[2], kept);
            return;
        }
        m_encryptionPolicy.store(value);
    }
    settings.setIn(command.param[2], value);
    if (command.isIdent(dvr::US("port"))) {
        // A stop request that ends at once: the server stops and starts again on the new port.
        static_cast<void>(requestCaptureStop());
    } else if (command.isIdent(dvr::US("broadcastonlan"))) {
        if (m_accepter) {
            int listenPort = 0;
            int answerPort = 0;
            {
                std::lock_guard lock(m_optionsLock);
                listenPort = m_discoveryListenPort;
                answerPort = m_discoveryAnswerPort;
            }
            m_accepter->setBroadcasting(value != 0, listenPort, answerPort);
        }
    } else if (command.isIdent(dvr::US("maxconns"))) {
        std::lock_guard lock(m_connectionLock);
        std::size_t const limit = value > 0 ? static_cast<std::size_t>(value) : 0;
        while (m_connections.size() > limit) {
            closeConnection(m_connections.begin());
            refreshConnectionStatus();
        }
    }
}

bool dvrDevice_server::acceptClient(dvrSharedObject<dvrNetwork>& connection)
{
    return admit(connection, true);
}

bool dvrDevice_server::attachClient(dvrSharedObject<dvrNetwork>& connection)
{
    return admit(connection, false);
}

bool dvrDevice_server::admit(dvrSharedObject<dvrNetwork>& connection, bool waitForBytes)
{
    std::lock_guard lock(m_connectionLock);
    int const maxconns = getSettingSet()->getI(dvr::US("maxconns"));
    std::size_t const limit = maxconns > 0 ? static_cast<std::size_t>(maxconns) : 0;
    bool const drop = getSettingSet()->getB(dvr::US("dropinactive"));
    int const maxprelogin = getSettingSet()->getI(dvr::US("maxprelogin"));
    std::size_t const maxBeforeLogin = maxprelogin > 0 ? static_cast<std::size_t>(maxprelogin) : 1;
    std::string const host =
        connection->isSocketGood() ? connection->getRemoteAddress().getHost().getUTF8() : std::string("unknown");

    bool changed = dropUnloggedConnections();
    // Room among the connections without login: first within the newcomer's address, then in total.
    bool evicted = makeRoomBeforeLogin(&host, preloginBoundOfOneAddress(maxBeforeLogin));
    if (makeRoomBeforeLogin(nullptr, maxBeforeLogin))
        evicted = true;
    auto total = [this] { return m_connections.size() + m_waiting.size(); };
    if (limit > 0 && total() >= limit && makeRoomBeforeLogin(nullptr, 1))
        evicted = true;
    changed = changed || evicted;
    if (total() >= limit && (!drop || limit == 0)) {
        if (changed)
            refreshConnectionStatus();
        wxLogWarning("Connection limit reached, dropping incoming connection");
        connection->disconnect();
        return false;
    }
    if (evicted) {
        // Once per full house, not once per connection: a flood would fill the log.
        if (!m_evictingUnlogged) {
            wxLogWarning("[SERVER] Too many connections waiting for login: closing the longest quiet ones to "
                         "make room");
            m_evictingUnlogged = true;
        }
    } else {
        m_evictingUnlogged = false;
    }
    if (total() >= limit)
        dropMostIdle(total() - limit + 1);
    if (waitForBytes) {
        m_waiting.add(connection, host, dvr::serverNowMs());
    } else {
        auto thread = std::make_unique<dvrServerThread>(this, connection);
        if (!thread->start()) {
            wxLogError("Failed to create dvrServerThread");
            refreshConnectionStatus();
            return false;
        }
        m_connections.push_back(std::move(thread));
    }
    refreshConnectionStatus();
    return true;
}

void dvrDevice_server::startWaitingConnections()
{
    std::lock_guard lock(m_connectionLock);
    std::size_t const waitingBefore = m_waiting.size();
    std::vector<dvrWaitingConnections::Waiting> ready = m_waiting.takeReady();
    if (m_waiting.size() == waitingBefore)
        return;
    for (dvrWaitingConnections::Waiting& waiting : ready) {
        if (!makeRoomForThreadsBeforeLogin(&waiting.host, maxThreadedBeforeLogin / preloginShareOfOneAddress) ||
            !makeRoomForThreadsBeforeLogin(nullptr, maxThreadedBeforeLogin)) {
            waiting.network->disconnect();
            continue;
        }
        auto thread = std::make_unique<dvrServerThread>(this, waiting.network, waiting.acceptedMs);
        if (!thread->start()) {
            wxLogError("Failed to create dvrServerThread");
            continue;
        }
        m_connections.push_back(std::move(thread));
    }
    // Those that hung up left the list too; a pass that changed nothing writes no status.
    refreshConnectionStatus();
}

void dvrDevice_server::waitingDescriptors(std::vector<int>& out) const
{
    std::lock_guard lock(m_connectionLock);
    m_waiting.descriptors(out);
}

std::size_t dvrDevice_server::preloginBoundOfOneAddress(std::size_t maxBeforeLogin)
{
    return std::max<std::size_t>(1, maxBeforeLogin / preloginShareOfOneAddress);
}

std::list<std::unique_ptr<dvrServerThread>>::iterator dvrDevice_server::quietestBeforeLogin(std::string const* host,
                                                                                            std::size_t& count)
{
    auto quietest = m_connections.end();
    for (auto entry = m_connections.begin(); entry != m_connections.end(); ++entry) {
        dvrServerThread const& thread = **entry;
        if (!thread.IsAlive() || thread.hasUser() || (host != nullptr && thread.peerHost() != *host))
            continue;
        ++count;
        // By the time of their last activity; among equals the one earlier in the list, accepted first.
        if (quietest == m_connections.end() || thread.getActivityTime() < (*quietest)->getActivityTime())
            quietest = entry;
    }
    return quietest;
}

bool dvrDevice_server::makeRoomForThreadsBeforeLogin(std::string const* host, std::size_t bound)
{
    std::size_t threaded = 0;
    auto const quietest = quietestBeforeLogin(host, threaded);
    if (threaded < std::max<std::size_t>(1, bound))
        return true;
    // One that has had its time makes room; a crowd of young ones turns the newcomer away instead, so
    // that a flood costs at most a share's threads each quietBeforeEvictionMs, not threads per connection.
    if (quietest == m_connections.end() || dvr::serverNowMs() - (*quietest)->getActivityTime() < quietBeforeEvictionMs)
        return false;
    closeConnection(quietest);
    return true;
}

bool dvrDevice_server::makeRoomBeforeLogin(std::string const* host, std::size_t bound)
{
    std::size_t waiting = host != nullptr ? m_waiting.countFrom(*host) : m_waiting.size();
    auto const quietest = quietestBeforeLogin(host, waiting);
    if (waiting < bound)
        return false;
    // One makes room for the newcomer (a lowered bound is met by the connections' own time-out):
    // first the one accepted first of those that never sent anything (a client on its way to a login
    // sends at once), then the quietest that did.
    std::int64_t const now = dvr::serverNowMs();
    if (m_waiting.closeLeastLikely(host, now, false))
        return true;
    if (quietest != m_connections.end()) {
        closeConnection(quietest);
        return true;
    }
    return m_waiting.closeLeastLikely(host, now, true);
}

void dvrDevice_server::dropMostIdle(std::size_t count)
{
    // The count oldest activity times; among equal times the connection earlier in the list.
    std::multimap<std::int64_t, std::list<std::unique_ptr<dvrServerThread>>::iterator> oldest;
    for (auto entry = m_connections.begin(); entry != m_connections.end(); ++entry) {
        std::int64_t const time = (*entry)->getActivityTime();
        if (oldest.size() < count) {
            oldest.emplace(time, entry);
        } else if (time < std::prev(oldest.end())->first) {
            oldest.erase(std::prev(oldest.end()));
            oldest.emplace(time, entry);
        }
    }
    std::int64_t const now = dvr::serverNowMs();
    for (auto const& [time, entry] : oldest) {
        wxLogWarning("Connection limit reached. Dropping connection from %s (inactive for %d seconds)",
                     (*entry)->getConnectionName().getWX(), static_cast<int>((now - time) / 1000));
        closeConnection(entry);
    }
}

bool dvrDevice_server::dropUnloggedConnections()
{
    std::int64_t const now = dvr::serverNowMs();
    bool dropped = false;
    if (std::size_t const silent = m_waiting.closeAcceptedBefore(now - loginWaitMs); silent > 0) {
        wxLogMessage("[SERVER] Closed %zu connections that sent nothing within %d seconds", silent,
                     static_cast<int>(loginWaitMs / 1000));
        dropped = true;
    }
    for (auto entry = m_connections.begin(); entry != m_connections.end();) {
        auto const next = std::next(entry);
        if ((*entry)->waitedForLoginSince(now - loginWaitMs)) {
            wxLogMessage("[SERVER] Closing connection %s: no login within %d seconds",
                         (*entry)->getConnectionName().getWX(), static_cast<int>(loginWaitMs / 1000));
            closeConnection(entry);
            dropped = true;
        }
        entry = next;
    }
    return dropped;
}

void dvrDevice_server::removeEndedConnections(bool all)
{
    std::lock_guard lock(m_connectionLock);
    bool changed = !all && dropUnloggedConnections();
    if (all && m_waiting.size() > 0) {
        m_waiting.closeAll();
        changed = true;
    }
    for (auto entry = m_connections.begin(); entry != m_connections.end();) {
        auto const next = std::next(entry);
        if (all || !(*entry)->IsAlive()) {
            closeConnection(entry);
            changed = true;
        }
        entry = next;
    }
    if (changed)
        refreshConnectionStatus();
}

void dvrDevice_server::closeConnection(std::list<std::unique_ptr<dvrServerThread>>::iterator entry)
{
    (*entry)->stop();
    m_connections.erase(entry);
}

void dvrDevice_server::refreshConnectionStatus()
{
    serverThreadCount() = static_cast<long long>(m_connections.size());
    dvr::UString list;
    for (std::unique_ptr<dvrServerThread> const& thread : m_connections) {
        std::optional<dvrIPAddress> const address = thread->getRemoteAddress();
        if (!list.empty())
            list += dvr::US("\n");
        if (address)
            list += address->getHost();
    }
    std::vector<std::string> waitingHosts;
    m_waiting.hosts(waitingHosts);
    for (std::string const& host : waitingHosts) {
        if (!list.empty())
            list += dvr::US("\n");
        list += dvr::UString::fromUTF8(host);
    }
    // The list before the count: whoever sees a new count finds the list of the same connections.
    getSettingSet()->setSn(dvr::US("connectionlist"), list);
    getSettingSet()->setIn(dvr::US("connectioncount"), static_cast<int>(m_connections.size() + m_waiting.size()));
}

int dvrDevice_server::listeningPort() const
{
    return m_accepter ? m_accepter->port() : -1;
}

std::vector<dvr::ServedAddress> dvrDevice_server::servedAddresses() const
{
    int const port = listeningPort();
    if (port < 0)
        return {};
    std::string host;
    {
        std::lock_guard lock(m_optionsLock);
        host = m_bindHost;
    }
    return {{dvr::US("recorder protocol"),
             dvr::UString::fromUTF8((host.empty() ? std::string("127.0.0.1") : host) + ":" + std::to_string(port)),
             host.empty()}};
}

void dvrDevice_server::setBindHost(std::string const& host)
{
    std::lock_guard lock(m_optionsLock);
    m_bindHost = host;
}

void dvrDevice_server::setTlsCredentialsFile(std::string const& path)
{
    std::lock_guard lock(m_optionsLock);
    m_credentialsFile = path;
}

std::string dvrDevice_server::tlsCredentialsFile() const
{
    std::lock_guard lock(m_optionsLock);
    return m_credentialsFile;
}

void dvrDevice_server::setDiscoveryPorts(int listenPort, int answerPort)
{
    std::lock_guard lock(m_optionsLock);
    m_discoveryListenPort = listenPort;
    m_discoveryAnswerPort = answerPort;
}

std::size_t dvrDevice_server::connectionCount() const
{
    std::lock_guard lock(m_connectionLock);
    return m_connections.size() + m_waiting.size();
}
