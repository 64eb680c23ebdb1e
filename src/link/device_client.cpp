// The remote-recorder link device: its settings, link states, request table and handshake.
#include "link/device_client.h"
#include "database/remote_sql_link.h"

#include "devices/device_services.h"
#include "link/client_framing.h"
#include "link/client_key.h"
#include "link/client_thread.h"
#include "link/connection_opener_task.h"
#include "network/network.h"
#include "objects/core_services.h"
#include "objects/error.h"
#include "objects/setting_set.h"
#include "runtime/task_scheduler.h"
#include "tools/command.h"
#include "tools/serializable_parameters.h"
#include "users/passwords.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

using dvr::US;

namespace {

dvr::UString tr(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

using State = dvrConnection::State;

// The states in which the link carries command lines.
bool carriesLines(State state)
{
    return state == State::Handshaking || state == State::Connected || state == State::LostHandshaking ||
           state == State::LostDisconnecting;
}

// The states in which requests may be entered.
bool takesRequests(State state)
{
    return state == State::Handshaking || state == State::Connected || state == State::LostHandshaking;
}

bool isLost(State state)
{
    return state >= State::LostDisconnected && state <= State::LostDisconnecting;
}

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

dvrSharedObject<dvrConnection> staticLink(State state)
{
    return dvrSharedObject<dvrConnection>(new dvrConnection(state));
}

// The text of a received answer: its bytes up to the first zero byte.
std::string answerText(unsigned char const* data, unsigned length)
{
    if (data == nullptr)
        return {};
    auto const* const text = reinterpret_cast<char const*>(data);
    return std::string(text, strnlen(text, length));
}

} // namespace

dvrSharedObject<dvrConnection> const dvrDevice_client::s_disconnectedConnection = staticLink(State::Disconnected);
dvrSharedObject<dvrConnection> const dvrDevice_client::s_connectingConnection = staticLink(State::Connecting);
dvrSharedObject<dvrConnection> const dvrDevice_client::s_disconnectingConnection = staticLink(State::Disconnecting);
dvrSharedObject<dvrConnection> const dvrDevice_client::s_lostDisconnectedConnection =
    staticLink(State::LostDisconnected);
dvrSharedObject<dvrConnection> const dvrDevice_client::s_lostConnectingConnection = staticLink(State::LostConnecting);
dvrSharedObject<dvrConnection> const dvrDevice_client::s_lostDisconnectingConnection =
    staticLink(State::LostDisconnecting);

// The bytes of a request frame ("request", id, interval and the byte length of the text on one
// line after a CR LF, then the text) and of a request deletion.
std::string dvrDevice_client::requestFrame(std::uint32_t id, Request const& request)
{
    return dvr::LinkRequests::frame(id, request);
}

std::string dvrDevice_client::deletionLine(std::uint32_t id)
{
    return dvr::LinkRequests::deletionLine(id);
}

// ---- construction ----

dvrDevice_client::dvrDevice_client(dvrCore* core, Mode mode) : dvrObject(core), dvrDevice(core), m_mode(mode)
{
    addSettings();
    m_mirrors.updateErrors(getSettingSet()->getI(US("enablesystemerrors")) != 0);
    if (core != nullptr)
        dvr::deviceServices().observeLogins(*core, *this);
    // A link captures from its construction on: "connect" and the supervision then decide.
    m_captureRequest = requestCapture();
}

void dvrDevice_client::addSettings()
{
    dvrSettingSet& settings = *getSettingSet();
    settings.beginGroup(dvr::UString(), tr("Connection settings"));
    addBrokenInfoSetting();
    settings.add(US("name"), tr("Server name"),
                 dvr::UString::format(tr("Select a name for the server that you are connecting to. This is used to "
                                         "identify the server on various contexts, for example in the %s menu."),
                                      tr("Server Connections")),
                 {DVR_TEXT, DVR_VALUE_STRING});
    settings.add(US("host"), tr("Server IP address or hostname"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING},
                 DVR_SETTING_HOST);
    settings.add(US("port"), tr("Server port"),
                 tr("The TCP port for incoming connections on the server. This is 9191 by default, but can be "
                    "changed in the server settings."),
                 {DVR_TEXT, DVR_VALUE_INT});
    settings.setIn(US("port"), 9191);
    settings.add(US("username"), tr("Username"),
                 tr("The username that is used to log in to the server. The username must exist on the server."),
                 {DVR_TEXT, DVR_VALUE_STRING});
    settings.add(US("password"), tr("Password"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING}, DVR_SETTING_SECRET);
    settings.addHidden(US("tempusername"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
    settings.addHidden(US("temppassword"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE | DVR_SETTING_SECRET);
    dvr::UString const policies[3] = {tr("Prefer encrypted connections"), tr("Only allow encrypted connections"),
                                      tr("Never use encryption")};
    settings.add(
        US("encryptionpolicy"), tr("Encryption policy"),
        dvr::UString::format(
            US("%s: %s\n\n%s: %s\n\n%s: %s"), policies[0],
            tr("Uses encryption if the server allows encrypted connections; otherwise connects without encryption."),
            policies[1], tr("If the server does not allow encrypted connections, closes the connection immediately."),
            policies[2], tr("Does not use encrypted connections even if the server allows them.")),
        {DVR_CHOICE, DVR_VALUE_INT});
    for (int choice = 0; choice < 3; ++choice)
        settings.addOption(US("encryptionpolicy"), policies[choice], choice);
    settings.setIn(US("encryptionpolicy"), 0);
    settings.add(US("peer_fingerprint"), tr("Server fingerprint"),
                 tr("The fingerprint of the server certificate this connection trusts. It is taken from the first "
                    "connection; a server presenting another certificate is refused. Clear it to trust a new "
                    "certificate of the server."),
                 {DVR_FINGERPRINT, DVR_VALUE_STRING});
    settings.addHidden(US("certaccept"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
    settings.add(US("connectionstatus"), tr("Connection status"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING},
                 DVR_SETTING_NOSAVE | DVR_SETTING_READONLY);
    settings.setSn(US("connectionstatus"), tr("Uninitialized"));
    settings.add(US("connectionerror"), tr("Errors"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING},
                 DVR_SETTING_NOSAVE | DVR_SETTING_READONLY | DVR_SETTING_MULTILINE);
    settings.add(US("autoconnect"), tr("Autoconnect"),
                 tr("Automatic connection to the server. The connection can also be opened manually from the main "
                    "menu. Username and password must be set before autoconnect can be used."),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.add(US("connect"), tr("Connect"), dvr::UString(), {DVR_BUTTON, DVR_VALUE_INT}, DVR_SETTING_NOSAVE);
    settings.add(US("disconnect"), tr("Disconnect"), dvr::UString(), {DVR_BUTTON, DVR_VALUE_INT},
                 DVR_SETTING_NOSAVE | DVR_SETTING_READONLY);
    settings.addHidden(US("receivedcameras"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    settings.endGroup();

    settings.beginGroup(dvr::UString(), tr("Advanced settings"));
    settings.addHidden(US("keyframerate"), DVR_VALUE_INT, {1, 50}, 0);
    settings.setIn(US("keyframerate"), 25);
    settings.add(US("quality"), tr("Image quality"), tr("The image quality in recompression."),
                 {DVR_SLIDER, DVR_VALUE_INT}, {0, 100}, 0);
    settings.setIn(US("quality"), 50);
    settings.add(US("bwlimit"), tr("Maximum bandwidth (kbps)"),
                 tr("Limits the bandwidth usage if value is greater than 0."), {DVR_TEXT, DVR_VALUE_INT});
    settings.add(US("timeout"), tr("Connection timeout (sec)"),
                 tr("The time of inactivity after which the connection is assumed to be lost."),
                 {DVR_NUMBER, DVR_VALUE_INT}, {0, 3600}, 0);
    settings.setIn(US("timeout"), 20);
    settings.add(US("forcesitenumber"), tr("Force site number"), dvr::UString(), {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.add(US("sitenumber"), tr("Site number"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT}, {0, 999},
                 DVR_SETTING_READONLY);
    settings.add(US("recompress"), tr("Request recompressed video"),
                 tr("Network camera streams can be passed to clients unchanged, which reduces the server load. The "
                    "streams can also be recompressed on the server to save network bandwidth and client "
                    "resources."),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.setIn(US("recompress"), 1);
    settings.add(US("lowbandwidthrec"), tr("Low bandwidth record viewing"),
                 tr("Speeds up the transfer in low bandwidth networks. Timeline can only be used on Window 1 when "
                    "this option is selected and connection is established."),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.addHidden(US("remotecodec"), DVR_VALUE_INT);
    settings.addHidden(US("grpsession"), DVR_VALUE_INT);
    settings.add(US("enablesystemerrors"), tr("Show system errors"),
                 tr("Client receives system errors from the remote server. Reconnect after changing the value."),
                 {DVR_CHECKBOX, DVR_VALUE_INT}, {0, 1}, 0);
    settings.setIn(US("enablesystemerrors"), 1);
    settings.add(US("framecache"), tr("Synchronize frame cache"),
                 tr("The frame cache is read from the server, which makes browsing the recent history faster. "
                    "Increases the network load."),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.setIn(US("framecache"), 1);
    settings.add(US("erroronconnectionlost"), tr("Display an error when losing connection"),
                 tr("Generates a system error which is shown to the user when connection to the server is lost."),
                 {DVR_CHECKBOX, DVR_VALUE_INT}, {0, 1}, 0);
    settings.add(US("requestforwardedconnections"), tr("Request forwarded connections"),
                 dvr::UString::format(US("%s\n%s"),
                                      tr("Ask the server to send information about connections of its own, and "
                                         "then connect to these servers as well."),
                                      dvr::UString::format(tr("The %s setting must be enabled in the server."),
                                                           tr("Allow connection forwarding"))),
                 {DVR_CHECKBOX, DVR_VALUE_INT}, {0, 1}, 0);
    settings.addHidden(US("sernr"), DVR_VALUE_INT);
    settings.endGroup();

    for (int n = 0; n < 8; ++n) {
        settings.addHidden(dvr::UString::format(US("rt_cmd_%d"), n), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        settings.addHidden(dvr::UString::format(US("cmd_%d"), n), DVR_VALUE_STRING);
        settings.addHidden(dvr::UString::format(US("cmd_label_%d"), n), DVR_VALUE_STRING);
    }
}

dvrDevice_client::~dvrDevice_client()
{
    // No login or remote settings change reaches a link being torn down.
    detachNotifiers();
    // Remote SQL connections on this link hear of the end while the link still exists.
    notify(DVR_NOTIFY_DESTROYED);
    deinit();
    std::vector<dvrSharedObject<dvrConnectionOpenerTask>> const openers = m_openers.takeAll();
    // Without the opener mutex: a task that is finishing holds its own lock and then takes ours.
    for (dvrSharedObject<dvrConnectionOpenerTask> const& opener : openers)
        opener->ownerGone();
    State const state = getConnectionState();
    if (state == State::Connecting || state == State::Handshaking || state == State::Connected ||
        state == State::LostConnecting || state == State::LostHandshaking)
        closeConnection(false);
    // Whatever link is left goes now, with its thread, while the device still exists.
    m_connection.install(s_disconnectedConnection);
    releaseRetired();
    connectionStateChanged.disconnectAll(dvr::WaitMode::Wait);
}

dvr::UString dvrDevice_client::getType() const
{
    return US("client");
}

// The serial number as received from the remote recorder ("sernr").
int dvrDevice_client::getServerSerial() const
{
    return getSettingSet()->getI(US("sernr"));
}

// The record source of the remote recorder's recordings.
dvrRecordSource dvrDevice_client::getRecordSource() const
{
    return dvrRecordSource(getName(), dvr::UString());
}

void dvrDevice_client::stopCapture()
{
    dvrDevice::stopCapture();
    if (getConnectionState() != State::Disconnected)
        closeConnection(true);
}

// ---- link state ----

// The current link object; never empty.
dvrSharedObject<dvrConnection> dvrDevice_client::getConnection() const
{
    return m_connection.current();
}

dvrConnection::State dvrDevice_client::getConnectionState() const
{
    return getConnection()->getState();
}

// Whether the link is in its connected state (logged in).
bool dvrDevice_client::isLinkConnected() const
{
    return getConnectionState() == dvrConnection::State::Connected;
}

// Installs a link object (empty: Disconnected) and publishes the change: record source, status and
// error settings, the system error of a lost link, the connect and disconnect buttons, the
// cameras' link value and the signal.
void dvrDevice_client::setConnection(dvrSharedObject<dvrConnection> connection)
{
    if (!connection)
        connection = s_disconnectedConnection;
    State const state = connection->getState();
    bool const encrypted = connection->isEncrypted();
    dvrSettingSet& settings = *getSettingSet();
    reportConnectionLoss(state);
    bool becameConnected = false;
    bool leftConnected = false;
    {
        std::lock_guard lock(m_connection.mutex());
        State const old = m_connection.held()->getState();
        becameConnected = state == State::Connected && old != State::Connected;
        leftConnected = state != State::Connected && old == State::Connected;
        if (becameConnected)
            settings.setIn(US("receivedcameras"), 0);
        m_connection.install(connection);

        settings.setFlag(US("connect"), DVR_SETTING_READONLY, state != State::Disconnected);
        settings.setFlag(US("disconnect"), DVR_SETTING_READONLY,
                         state == State::Disconnected || state == State::Disconnecting);
        dvr::UString status = connectionStatusString(static_cast<int>(state));
        if (encrypted)
            status = status + dvr::UString::fromUTF8(" \xF0\x9F\x94\x92");
        settings.setSn(US("connectionstatus"), status);
        if (state == State::Connecting || state == State::Connected || state == State::LostConnecting)
            settings.setSn(US("connectionerror"), dvr::UString());
        if (state != State::Connected)
            resetFrameCache();
        if (state == State::Uninitialized || state == State::Disconnected || state == State::Disconnecting)
            m_requests.clearActive();
        if (state == State::Disconnected && adHoc) {
            dvrCommand remove(US("deldevice"));
            remove << getName();
            dvr::deviceServices().queueCommand(remove);
        }
        // Only a change between connected and not connected reaches the core's record sources.
        if (dvrCore* const core = getCore()) {
            if (becameConnected)
                dvr::deviceServices().addRecordSource(*core, getRecordSource());
            else if (leftConnected)
                dvr::deviceServices().removeRecordSource(*core, getRecordSource());
        }
        connectionStateChanged.signal(state);
        if (becameConnected || leftConnected)
            refreshProxyRequest();
    }
}

// Raises the system error "connectionlost_" and the device's name when the link enters a lost
// state while "erroronconnectionlost" is on; resolves it when the link is connected again.
void dvrDevice_client::reportConnectionLoss(State state)
{
    dvr::UString const id = US("connectionlost_") + getName();
    // Resolved whatever the setting says now: it may have been on when the error was raised.
    if (state == State::Connected)
        dvr::resolveSystemError(id);
    else if ((state == State::LostDisconnected || state == State::LostDisconnecting) &&
             getSettingSet()->getI(US("erroronconnectionlost")) != 0)
        dvr::systemError(id, US("Connection to server was lost"), getLabel());
}

// Drops the link objects retired by state changes; never under the connection mutex.
void dvrDevice_client::releaseRetired()
{
    std::vector<dvrSharedObject<dvrConnection>> retired;
    std::shared_ptr<dvrClientThread> current;
    {
        std::lock_guard lock(m_connection.mutex());
        retired = m_connection.takeRetired();
        current = m_connection.held()->getThread();
    }
    // Their threads end here, also when a thread still holds one of these objects for a moment; the
    // thread a handshake's object handed on to the connected one goes on.
    for (dvrSharedObject<dvrConnection> const& link : retired)
        if (std::shared_ptr<dvrClientThread> const thread = link->getThread(); thread && thread != current)
            thread->stop();
}

// Whether the current link object is consistent; a violation is reported to the assertion handler.
bool dvrDevice_client::checkStatusSanity() const
{
    bool const consistent = getConnection()->isConsistent();
    wxASSERT_MSG(consistent, "The link object does not hold what its state needs");
    return consistent;
}

// Closes the link; lost keeps the cameras and the request table and leads to LostDisconnected,
// from which the link is opened again later.
void dvrDevice_client::closeConnection(bool lost)
{
    wxLogMessage("[CLIENT] Disconnecting!");
    m_openers.abortCurrent();
    {
        std::lock_guard lock(m_connection.mutex());
        if (!checkStatusSanity())
            return;
        dvrSharedObject<dvrConnection> const link = m_connection.held();
        if (lost) {
            if (link->getState() != State::LostDisconnected)
                setConnection(s_lostDisconnectingConnection);
            setConnection(s_lostDisconnectedConnection);
        } else {
            if (link->getState() != State::Disconnected)
                setConnection(s_disconnectingConnection);
            if (std::shared_ptr<dvrClientThread> const thread = link->getThread())
                thread->disconnect();
            if (dvrCore* const core = getCore())
                dvr::deviceServices().delCameras(*core, this);
            setConnection(s_disconnectedConnection);
        }
        m_supervision.resetReconnectDelay();
    }
    // "quit" is written before the thread goes with the last link object.
    releaseRetired();
}

// Supervises the link (see the class comment); called by the core's refresh.
void dvrDevice_client::refresh()
{
    dvrDevice::refresh();
    superviseLink();
    trackMainView();
}

// The link's part of refresh: close requests, dead sockets, the handshake time limit, the
// keep-alive ping and the delayed re-opening of a lost link.
void dvrDevice_client::superviseLink()
{
    dvrSharedObject<dvrConnection> const link = getConnection();
    State const s0 = link->getState();
    std::time_t const now = std::time(nullptr);
    if (m_supervision.takeCloseRequest()) {
        closeConnection(isLost(s0));
    } else if (s0 == State::Disconnected) {
        return;
    } else if ((s0 == State::Handshaking || s0 == State::Connected || s0 == State::LostHandshaking) &&
               (!link->getClient() || !link->getClient()->isSocketGood())) {
        closeConnection(true);
    } else if (s0 == State::Handshaking || s0 == State::LostHandshaking) {
        if (m_supervision.handshakeOverdue(now, getSettingSet()->getI(US("timeout")))) {
            setError(tr("Connection timed out"));
            closeConnection(s0 == State::LostHandshaking);
        }
    } else {
        dvr::LinkSupervision::KeepAlive const step =
            m_supervision.step(now, getSettingSet()->getI(US("timeout")), s0 == State::Connected);
        if (step == dvr::LinkSupervision::KeepAlive::CloseLost)
            closeConnection(true);
        if (step == dvr::LinkSupervision::KeepAlive::Ping)
            processRequest(handler(&dvrDevice_client::receivePing), US("ping"), -1, true);
    }
    if (s0 == State::LostDisconnected && !getSettingSet()->getS(US("host")).empty()) {
        double const time = nowSeconds();
        if (std::optional<float> const delay = m_supervision.reconnectDue(time)) {
            openConnection(true);
            m_supervision.reconnectAttempted(time, *delay);
        }
    }
}

// Renews the keep-alive deadline: every received line proves the link alive.
void dvrDevice_client::alive()
{
    m_supervision.alive(std::time(nullptr), getSettingSet()->getI(US("timeout")));
}

void dvrDevice_client::setError(dvr::UString const& text)
{
    getSettingSet()->setSn(US("connectionerror"), text);
}

// ---- opening ----

// Starts opening the link on the task scheduler; lost when a lost link is re-established.
void dvrDevice_client::openConnection(bool lost)
{
    if (!isCapturing()) {
        closeConnection(lost);
        return;
    }
    wxLogDebug("[CLIENT] Connecting...");
    dvrSharedObject<dvrConnectionOpenerTask> task;
    {
        std::lock_guard opener(m_openers.mutex());
        std::lock_guard lock(m_connection.mutex());
        if (!checkStatusSanity())
            return;
        State const state = m_connection.held()->getState();
        if (state == State::Handshaking || state == State::Connected || state == State::LostHandshaking)
            closeConnection(lost);
        setConnection(lost ? s_lostConnectingConnection : s_connectingConnection);
        alive();
        task = dvrSharedObject<dvrConnectionOpenerTask>(new dvrConnectionOpenerTask(this));
        m_openers.install(task);
        dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
        if (scheduler == nullptr || !scheduler->pushTask(dvrSharedObject<dvr::Task>(task))) {
            wxLogError("Failed to create dvrConnectionOpenerThread");
            m_openers.dropCurrent();
            setConnection(lost ? s_lostDisconnectedConnection : s_disconnectedConnection);
        }
    }
    releaseRetired();
}

// The opener task ended; a link it left connecting falls back to disconnected.
void dvrDevice_client::openerFinished(dvrConnectionOpenerTask const* opener)
{
    {
        std::lock_guard lock(m_openers.mutex());
        if (!m_openers.isCurrent(opener))
            return;
        // The task is still running (it calls this): the destructor waits for it to let go.
        m_openers.retire();
        std::lock_guard connection(m_connection.mutex());
        State const state = m_connection.held()->getState();
        if (state == State::Connecting)
            setConnection(s_disconnectedConnection);
        else if (state == State::LostConnecting)
            setConnection(s_lostDisconnectedConnection);
    }
    releaseRetired();
}

// Makes the link objects from a connected (possibly encrypted) connection, or records the failure
// when network is empty. opener names the opener task that produced it; a link handed in without
// one (the role switch) is taken only while no opener is pending. Anything happens only in the
// connecting states.
void dvrDevice_client::createConnection(dvrSharedObject<dvrNetwork> const& network,
                                        dvrConnectionOpenerTask const* opener)
{
    {
        std::lock_guard openerLock(m_openers.mutex());
        if (!m_openers.isCurrent(opener))
            return;
        std::lock_guard lock(m_connection.mutex());
        State const state = m_connection.held()->getState();
        if (state != State::Connecting && state != State::LostConnecting)
            return;
        bool const lost = state == State::LostConnecting;
        dvrSharedObject<dvrConnection> const fallback = lost ? s_lostDisconnectedConnection : s_disconnectedConnection;
        dvrSettingSet const& settings = *getSettingSet();
        if (!network) {
            setConnection(fallback);
            wxLogWarning("[CLIENT] Host %s could not be contacted.", settings.getS(US("host")).getWX());
        } else {
            wxLogMessage("[CLIENT] Opened connection to %s:%d", settings.getS(US("host")).getWX(),
                         settings.getI(US("port")));
            auto thread = std::make_shared<dvrClientThread>(this, network);
            thread->setMaxSpeed(settings.getI(US("bwlimit")) * 128);
            m_frameCache.setUsed(settings.getI(US("framecache")) != 0);
            if (!thread->start()) {
                setConnection(fallback);
                wxLogError("Failed to create dvrClientThread");
            } else {
                alive();
                m_supervision.startHandshake(std::time(nullptr));
                m_facts.setFeatures({});
                m_cameraSelection.forget();
                setConnection(dvrSharedObject<dvrConnection>(
                    new dvrConnection(network, lost ? State::LostHandshaking : State::Handshaking, thread)));
                processRequest(handler(&dvrDevice_client::receiveVersionInfo), US("versioninfo"), -1, true);
                processRequest(handler(&dvrDevice_client::receiveSerialNumber), US("getserialnumber"), -1, true);
            }
        }
    }
    releaseRetired();
}

// ---- handshake ----

dvrSharedObject<dvrResponseHandler> dvrDevice_client::handler(void (dvrDevice_client::*receive)(unsigned char*,
                                                                                                unsigned, unsigned))
{
    return dvrSharedObject<dvrResponseHandler>(new dvrResponseHandlerAdapter<dvrDevice_client>(this, receive));
}

void dvrDevice_client::receiveVersionInfo(unsigned char* data, unsigned length, unsigned)
{
    std::string const text = answerText(data, length);
    char* end = nullptr;
    long const version = std::strtol(text.c_str(), &end, 10);
    bool const numeric = end != text.c_str() && (*end == ' ' || *end == 0 || *end == '\r' || *end == '\n');
    if (numeric && version > 4)
        processRequest(handler(&dvrDevice_client::receiveFeatures), US("features"), -1, true);
    else
        sendLoginRequest();
}

void dvrDevice_client::receiveFeatures(unsigned char* data, unsigned length, unsigned)
{
    dvr::SerializableParameters features;
    bool keyauth = false;
    if (features.deserialize(answerText(data, length))) {
        keyauth = features.hasKey(US("keyauth"));
        std::set<std::string> names;
        for (auto const& entry : features)
            names.insert(entry.first.getUTF8());
        m_facts.setFeatures(std::move(names));
    }
    if (keyauth)
        sendKeyAuthRequest(std::nullopt);
    else
        sendLoginRequest();
}

void dvrDevice_client::receiveSerialNumber(unsigned char* data, unsigned length, unsigned)
{
    std::string const text = answerText(data, length);
    char* end = nullptr;
    long const serial = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() && *end == 0)
        getSettingSet()->setI(US("sernr"), static_cast<int>(serial));
}

void dvrDevice_client::sendKeyAuthRequest(std::optional<std::string> const& challenge)
{
    std::shared_ptr<dvr::ClientKey const> const key = dvr::getClientKey();
    if (!key) {
        sendLoginRequest();
        return;
    }
    dvr::SerializableParameters parameters;
    if (!challenge) {
        parameters[US("pubkey")] = dvr::SerializableStringVector(dvr::UString::fromUTF8(key->publicKeyPem()));
        parameters[US("username")] = dvr::SerializableStringVector(getSettingSet()->getS(US("username")));
    } else {
        std::optional<std::string> const signature = key->sign(*challenge);
        if (!signature) {
            sendLoginRequest();
            return;
        }
        parameters[US("emsa")] = dvr::SerializableStringVector(dvr::UString::fromUTF8(key->emsa()));
        parameters[US("signature")] = dvr::SerializableStringVector(dvr::UString::fromUTF8(*signature));
    }
    processRequest(handler(&dvrDevice_client::receiveKeyAuthResponse),
                   dvr::UString::fromUTF8("keyauth " + parameters.serialize()), -1, true);
}

void dvrDevice_client::receiveKeyAuthResponse(unsigned char* data, unsigned length, unsigned)
{
    dvr::SerializableParameters answer;
    if (!answer.deserialize(answerText(data, length))) {
        sendLoginRequest();
        return;
    }
    boost::optional<dvr::UString const&> const result = answer.try_find_single_value(US("result"));
    if (result && *result == US("success")) {
        handshakeDone(true);
        return;
    }
    if (result && *result == US("challenge")) {
        if (boost::optional<dvr::UString const&> const challenge = answer.try_find_single_value(US("challenge"))) {
            sendKeyAuthRequest(challenge->getUTF8());
            return;
        }
    }
    sendLoginRequest();
}

void dvrDevice_client::sendLoginRequest()
{
    dvrSettingSet& settings = *getSettingSet();
    dvr::UString user = settings.getS(US("tempusername"));
    dvr::UString password = settings.getS(US("temppassword"));
    settings.setSn(US("tempusername"), dvr::UString());
    settings.setSn(US("temppassword"), dvr::UString());
    if (user.empty() || password.empty()) {
        user = settings.getS(US("username"));
        password = settings.getS(US("password"));
    }
    // A password line never goes over a connection in the clear, whatever the policy: anyone on the
    // path could read it (and the server refuses such a login anyway).
    if (!getConnection()->isEncrypted()) {
        m_supervision.requestClose();
        setError(tr("Server does not provide encrypted connections"));
        wxLogWarning("[CLIENT] Login needs a password, but the connection is not encrypted.");
        return;
    }
    dvr::UString const wire = encryptTraditionalRemoteProtocolPassword(decryptPassword(password));
    processRequest(handler(&dvrDevice_client::receiveLoginResponse),
                   dvr::UString::format(US("login %s %s %d %d"), user, wire, settings.getI(US("keyframerate")),
                                        settings.getI(US("quality"))),
                   -1, true);
}

void dvrDevice_client::receiveLoginResponse(unsigned char* data, unsigned length, unsigned)
{
    handshakeDone(dvr::client::isLoginSuccess(data, length));
}

void dvrDevice_client::handshakeDone(bool success)
{
    {
        std::lock_guard lock(m_connection.mutex());
        dvrSharedObject<dvrConnection> const link = m_connection.held();
        State const state = link->getState();
        if (state != State::Handshaking && state != State::LostHandshaking)
            return;
        if (success) {
            setConnection(dvrSharedObject<dvrConnection>(
                new dvrConnection(link->getClient(), State::Connected, link->getThread())));
            // Under the connection mutex: a request entered from here on is sent by its sender
            // alone, one entered before by the renewal alone.
            m_requests.startLogin();
            wxLogMessage("[CLIENT] Login successful!");
        } else {
            m_supervision.requestClose();
            setError(tr("Login failed"));
            wxLogWarning("[CLIENT] Login failed!");
            m_credentialsRequest = getCredentialsRequestsHandler().request(new dvr::UString(getName()));
        }
    }
    if (success)
        onLoginSuccessful();
}

void dvrDevice_client::receiveRequests(unsigned char* data, unsigned length, unsigned)
{
    std::set<std::uint32_t> ids;
    std::string const text = answerText(data, length);
    char const* at = text.c_str();
    while (*at != 0) {
        char* end = nullptr;
        unsigned long const id = std::strtoul(at, &end, 10);
        if (end == at)
            break;
        ids.insert(static_cast<std::uint32_t>(id));
        at = end;
    }
    receiveActiveRequests(std::move(ids));
}

// The credential requests of links whose login failed and which want new credentials; each carries
// the object name of its link.
dvr::RequestHandler<dvr::UString>& dvrDevice_client::getCredentialsRequestsHandler()
{
    static dvr::RequestHandler<dvr::UString> handler;
    return handler;
}

// ---- requests ----

// Writes one unit whole on the link's connection.
bool dvrDevice_client::writeUnit(dvrNetwork& network, std::string const& bytes)
{
    std::lock_guard lock(m_connection.writeLock());
    return network.sendData(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr) ==
           static_cast<int>(bytes.size());
}

// Enters a request answered once when interval is negative, else renewed after every login; the
// id, or 0 (nothing entered) while the link is not handshaking or connected.
std::uint32_t dvrDevice_client::processRequest(dvrSharedObject<dvrResponseHandler> const& handler,
                                               dvr::UString const& text, std::int32_t interval, bool send)
{
    return processRequest(handler, text, interval, interval < 0, interval >= 0, send);
}

std::uint32_t dvrDevice_client::processRequest(dvrSharedObject<dvrResponseHandler> const& handler,
                                               dvr::UString const& text, std::int32_t interval, bool once,
                                               bool renewAfterLogin, bool send)
{
    return processRequest(Request{text, handler, interval, once, renewAfterLogin}, send);
}

std::uint32_t dvrDevice_client::processRequest(Request const& request, bool send)
{
    dvrSharedObject<dvrConnection> const link = getConnection();
    if (!link->isConsistent() || !takesRequests(link->getState()))
        return 0;
    std::uint32_t const id = m_requests.takeId();
    // An entry of the same id survived a wrap of the counter: it ends on the server as well. Both
    // calls take the connection mutex, which comes before the requests mutex: not under it.
    deleteRequests(id);
    m_requests.enter(id, request);
    if (send)
        sendRequest(id);
    return id;
}

// Queues the frame of an entered request for the client thread, once per login.
void dvrDevice_client::sendRequest(std::uint32_t id)
{
    if (m_requests.claimSend(id))
        writeRequest(id);
}

void dvrDevice_client::writeRequest(std::uint32_t id)
{
    dvrSharedObject<dvrConnection> const link = getConnection();
    {
        std::lock_guard lock(m_requests.mutex());
        if (link->getThread()) {
            m_requests.queueSend(id);
        } else if (Request const* const found = m_requests.find(id)) {
            // A link object without a thread of its own (a stand-in) is handed the frame at once.
            std::lock_guard write(m_connection.writeLock());
            link->sendBytes(requestFrame(id, *found));
        }
    }
    m_requests.wakeUp();
    m_requests.markActive(id);
}

// Ends a request: true, and a deletion goes to the server, when it was in the table.
bool dvrDevice_client::deleteRequests(std::uint32_t id)
{
    if (!m_requests.erase(id)) {
        m_requests.forgetActive(id);
        return false;
    }
    // The connection mutex comes before the requests mutex: the link is read outside it.
    dvrSharedObject<dvrConnection> const link = getConnection();
    if (link->getThread()) {
        m_requests.queueDeletion(id);
    } else if (carriesLines(link->getState())) {
        std::lock_guard write(m_connection.writeLock());
        link->sendBytes(deletionLine(id));
    }
    m_requests.wakeUp();
    return true;
}

// ---- forwarded connections ----

// Keeps the request for the connections the remote recorder forwards open while the link is
// Connected, the remote recorder offers forwarding ("proxy") and "requestforwardedconnections" is
// on; otherwise ends it, closing the forwarded links, except while the link is being
// re-established: their links then stay open until the next report takes them over again.
// Called when the link becomes or stops being Connected, on the changing thread.
void dvrDevice_client::refreshProxyRequest()
{
    // The connection mutex first, as setConnection holds it when it calls in.
    std::lock_guard connection(m_connection.mutex());
    bool const wanted = supportsFeature("proxy") && getSettingSet()->getB(US("requestforwardedconnections"));
    bool const connected = m_connection.held()->getState() == State::Connected;
    if (m_forwarding.refresh(wanted, connected))
        endForwarding();
}

// The answers to "observeproxyconnections", on the client thread (dvr::LinkForwarding::receive).
void dvrDevice_client::receiveProxyConnectionsResponse(unsigned char* data, unsigned length, unsigned /*id*/)
{
    m_forwarding.receive(data, length);
}

// Deletes the request and closes or keeps the forwarded links as refreshProxyRequest says.
void dvrDevice_client::endForwarding()
{
    std::vector<dvrSharedObject<dvrDevice_client>> closing;
    {
        std::lock_guard connection(m_connection.mutex());
        closing = m_forwarding.end(isLost(m_connection.held()->getState()));
    }
    for (dvrSharedObject<dvrDevice_client> const& device : closing)
        device->closeConnection(false);
}
