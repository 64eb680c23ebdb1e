// dvrDevice_client: a device that links this recorder to another recorder, and the state of its link.
#pragma once

#include "devices/device.h"
#include "devices/digital_io.h"
#include "link/client_frame_cache.h"
#include "link/link_camera_selection.h"
#include "link/link_connection.h"
#include "link/link_connection_handle.h"
#include "link/link_day_lists.h"
#include "link/link_digital_io.h"
#include "link/link_facts.h"
#include "link/link_forwarding.h"
#include "link/link_mirrors.h"
#include "link/link_openers.h"
#include "link/link_pos_feeds.h"
#include "link/link_requests.h"
#include "link/link_server_settings.h"
#include "link/link_supervision.h"
#include "objects/entity_link.h"
#include "objects/response_handler.h"
#include "playback/view.h"
#include "records/record_source.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "runtime/weak_shared_object.h"
#include "tools/time.h"
#include "users/dual_auth_remote.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class dvrClientThread;
class dvrConnectionOpenerTask;
class dvrNetwork;
class dvrRemoteSqlLink;
class dvrSettingSet;

// A link to a remote recorder, presented as a device of type "client": its settings say where the
// remote recorder is and how to log in, encrypt and limit the link; it writes its status back into
// "connectionstatus" and "connectionerror". A facade over its member objects, each with its own lock
// and threads (see their headers); what its functions do is described beside their definitions
// (device_client*.cpp). Opening runs as a task on the task scheduler; the link's client thread reads
// every answer and the handshake continues in response handlers; refresh() (main thread) supervises.
// While connected, the remote recorder's recordings are a record source of the core.
//
// Locks, in this order: the opener mutex (m_openers), the connection mutex (m_connection), the
// forwarding's, the request table's, the active-ids lock; the mirrors' comes before the connection
// mutex; the write lock, the handle lock and the facts' lock come last. State changes are published
// (settings, record source, signal) on the changing thread under the connection mutex; link objects
// they release are dropped after it is let go, so a client thread is never joined under it.
class dvrDevice_client : public dvrDevice, public dvr::DigitalIO, public dvrEntityLinkDevice, public dvrDualAuthRemote {
public:
    using Request = dvr::LinkRequest;

    // How the link came to be: Ordinary from its own settings ("client" type, LAN search, reverse
    // client); AdHoc made at run time (a turned-around or a forwarded connection).
    enum class Mode : std::int32_t { Ordinary = 0, AdHoc = 1 };

    // The link objects of the states without a connection (dvrConnection, link_connection.h).
    static dvrSharedObject<dvrConnection> const s_disconnectedConnection;
    static dvrSharedObject<dvrConnection> const s_connectingConnection;
    static dvrSharedObject<dvrConnection> const s_disconnectingConnection;
    static dvrSharedObject<dvrConnection> const s_lostDisconnectedConnection;
    static dvrSharedObject<dvrConnection> const s_lostConnectingConnection;
    static dvrSharedObject<dvrConnection> const s_lostDisconnectingConnection;

    dvrDevice_client(dvrCore* core, Mode mode);
    ~dvrDevice_client() override;

    dvr::UString getType() const override;
    void handleCommand(dvrCommand const& command) override;
    void refresh() override;
    void stopCapture() override;
    bool isRecorderLink() const override { return true; }
    int getServerSerial() const override;
    Mode getMode() const { return m_mode; }
    dvrRecordSource getRecordSource() const;

    // ---- link state and opening (device_client.cpp) ----
    dvrSharedObject<dvrConnection> getConnection() const;
    dvrConnection::State getConnectionState() const;
    bool isLinkConnected() const override;
    void setConnection(dvrSharedObject<dvrConnection> connection);
    void closeConnection(bool lost);
    bool checkStatusSanity() const;
    void openConnection(bool lost);
    void createConnection(dvrSharedObject<dvrNetwork> const& network, dvrConnectionOpenerTask const* opener);
    void alive();
    void requestClose() { m_supervision.requestClose(); }

    // ---- requests (device_client.cpp; the table is dvr::LinkRequests) ----
    bool sendMessage(dvr::UString const& text);
    std::uint32_t processRequest(dvrSharedObject<dvrResponseHandler> const& handler, dvr::UString const& text,
                                 std::int32_t interval, bool send) override;
    std::uint32_t processRequest(dvrSharedObject<dvrResponseHandler> const& handler, dvr::UString const& text,
                                 std::int32_t interval, bool once, bool renewAfterLogin, bool send) override;
    std::uint32_t processRequest(Request const& request, bool send);
    void sendRequest(std::uint32_t id);
    // Queues the request's frame whether or not it went out on this login already.
    void writeRequest(std::uint32_t id);
    bool deleteRequests(std::uint32_t id) override;
    static std::string requestFrame(std::uint32_t id, Request const& request);
    static std::string deletionLine(std::uint32_t id);
    // The lock of the request table: hold it while using what getRequest answers.
    std::recursive_mutex& getRequestsMutex() const { return m_requests.mutex(); }
    Request const* getRequest(std::uint32_t id) const { return m_requests.find(id); }
    bool isRequestActive(std::uint32_t id) const { return m_requests.isActive(id); }
    void receiveActiveRequests(std::set<std::uint32_t> ids) { m_requests.receiveActive(std::move(ids)); }
    dvrRemoteSqlLink& getSqlLink();

    // ---- settings, notifications, accessors (device_client_commands.cpp) ----
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;
    int getSiteNumber() const;
    bool recordRecompressMode() const;
    bool hasReceivedCameras() const override;
    dvrNotifier& getDeviceNotifier() override { return *this; }
    dvrNotifier& getSettingsNotifier() override;
    boost::optional<int> getLinkState() const override;
    static bool takesSettingFromPeer(dvrSettingSet const& settings, dvr::UString const& name);
    dvrSettingSet const& getServerSettingSet() const override { return m_serverSettings.settings(); }
    void receiveSettings(unsigned char* data, unsigned length, unsigned id);
    void loadCustomObjects(dvr::UString const& types);

    // ---- outgoing lines and the frame cache (device_client_messages.cpp, device_client_coverage.cpp) ----
    bool sendDomeMessage(dvr::UString const& line);
    bool queueMessage(dvr::UString const& line, dvr::UString const& key) override;
    bool sendBinary(dvr::UString const& name, unsigned char const* bytes, unsigned count);
    void requireFrameCache(bool require, void const* requester);
    bool useFrameCache() const;
    void resetFrameCache();
    dvrSharedObject<dvrFrameCache const> getFrameCache() const;
    dvrClientFrameCache& frameCache() { return m_frameCache; }
    dvrTime getServerViewPos() const { return m_facts.serverViewPos(); }
    void setServerViewPos(dvrTime position) { m_facts.setServerViewPos(position); }
    void keepFrameCacheFeed(std::uint32_t& feedId);
    void receiveRecordings(unsigned char* data, unsigned length, unsigned id);
    void getDayList(int year, int month, std::set<int>& days, dvrAbortChecker* abort = nullptr);
    void receiveDayList(unsigned char* data, unsigned /*length*/, unsigned id) { m_dayLists.deliver(id, data); }

    // ---- forwarded connections (dvr::LinkForwarding) ----
    void refreshProxyRequest();

    // ---- login-time facts (dvr::LinkFacts), the mirrored remote state (device_client_{login,mirror,events}.cpp) ----
    double getTimeDiff() const { return m_facts.timeDiff(); }
    bool isDualAuthorized() const override { return m_facts.isDualAuthorized(); }
    bool supportsFeature(std::string const& name) const { return m_facts.supportsFeature(name); }
    int numCameraInputs() const override { return m_facts.cameraCount(); }
    static std::recursive_mutex& cameraListMutex();
    void receiveTime(unsigned char* data, unsigned length, unsigned id);
    void receiveDualAuthorizationState(unsigned char* data, unsigned length, unsigned id);
    void receiveCameraList(unsigned char* data, unsigned length, unsigned id);
    void receiveObjectList(unsigned char* data, unsigned length, unsigned id);
    void receiveDIOList(unsigned char* data, unsigned length, unsigned id);
    void receiveEvent(unsigned char* data, unsigned length, unsigned id);
    static bool isRelayingRemoteEvent();

    // The remote digital inputs and outputs in one row over its I/O devices (dvr::LinkDigitalIO);
    // numbers out of range read false, write nothing and name no device.
    unsigned numDIOInputs() const override { return m_digitalIO.inputCount(); }
    unsigned numDIOOutputs() const override { return m_digitalIO.outputCount(); }
    bool readDIOInput(unsigned index) override { return m_digitalIO.input(index); }
    void writeDIOOutput(unsigned index, bool on) override;
    dvr::UString getRealDeviceNameForDIN(unsigned index) const { return m_digitalIO.deviceNameForInput(index); }
    dvr::UString getRealDeviceNameForDOUT(unsigned index) const { return m_digitalIO.deviceNameForOutput(index); }
    dvr::UString getRealDeviceLabelForDIN(unsigned index) const { return m_digitalIO.labelForInput(index); }
    dvr::UString getRealDeviceLabelForDOUT(unsigned index) const { return m_digitalIO.labelForOutput(index); }
    void receiveDI(std::vector<std::pair<int, int>> const& states);

    // ---- the view the link serves (device_client_view.cpp) and the remote POS feeds ----
    // The main view as the last refresh found it; empty when there was none or it is gone. Any thread.
    dvrSharedObject<dvrView> getView() const { return m_view.get(); }
    void sendCameraSelection();
    void receivePOSServerList(unsigned char* data, unsigned length, unsigned id);
    std::vector<dvrSharedObject<dvrDevice>> posServers() const { return m_posFeeds.proxies(); }

    // The credential requests of links whose login failed; each carries the object name of its link.
    static dvr::RequestHandler<dvr::UString>& getCredentialsRequestsHandler();

    // Emitted with the new state on every change of the link's state, on the changing thread, under
    // the connection mutex: slots must not wait for a thread that needs it.
    dvr::Signal<dvrConnection::State> connectionStateChanged;

    // A link made ad hoc, not configured: not written to the settings file, removed once Disconnected.
    bool adHoc = false;

private:
    dvr::LinkDayLists m_dayLists; // the waiting callers of getDayList; ends last
    friend class dvrClientThread;
    friend class dvrConnectionOpenerTask;
    friend class dvr::LinkForwarding;

    void addSettings();
    void superviseLink();
    void releaseRetired();
    void reportConnectionLoss(dvrConnection::State state);
    void openerFinished(dvrConnectionOpenerTask const* opener);
    bool writeUnit(dvrNetwork& network, std::string const& bytes);
    void sendKeyAuthRequest(std::optional<std::string> const& challenge);
    void sendLoginRequest();
    void handshakeDone(bool success);
    // The login succeeded; a link that turns the connection around (the reverse client) replaces it.
    virtual void onLoginSuccessful();
    void receiveVersionInfo(unsigned char* data, unsigned length, unsigned id);
    void receiveFeatures(unsigned char* data, unsigned length, unsigned id);
    void receiveSerialNumber(unsigned char* data, unsigned length, unsigned id);
    void receiveKeyAuthResponse(unsigned char* data, unsigned length, unsigned id);
    void receiveLoginResponse(unsigned char* data, unsigned length, unsigned id);
    void receivePing(unsigned char* data, unsigned length, unsigned id);
    void receiveRequests(unsigned char* data, unsigned length, unsigned id);
    void receiveProxyConnectionsResponse(unsigned char* data, unsigned length, unsigned id);
    void endForwarding();
    void receiveObservedInputs(unsigned char* data, unsigned length, unsigned id);
    bool queueLinkCommand(dvr::UString const& line);
    void mirrorCamera(long channel, dvr::UString const& token, int recordDevice, int recordChannel,
                      std::string const& settingsText);
    // A handler of this device bound to one of its receive functions.
    dvrSharedObject<dvrResponseHandler> handler(void (dvrDevice_client::*receive)(unsigned char*, unsigned, unsigned));
    void setError(dvr::UString const& text);
    void logOutgoing(std::string const& line) const;
    void runCustomCommand(dvrCommand const& command);
    void serverSettingChanged(dvrNotifyData* data);
    void copyServerSiteNumber();
    void trackMainView();
    void reportPlaybackPosition(std::int64_t& lastSecond);

    // The member objects, each with its own lock (see their headers), in the order they are made.
    Mode const m_mode;
    dvr::LinkOpeners m_openers;                                       // the opener tasks; its lock first
    dvr::LinkConnectionHandle m_connection{s_disconnectedConnection}; // the connection mutex, write lock
    dvr::LinkSupervision m_supervision;                               // stepped by refresh
    dvr::RequestHandle m_credentialsRequest;                          // under the connection mutex
    dvr::RequestHandle m_captureRequest;
    std::once_flag m_sqlLinkMade;
    std::unique_ptr<dvrRemoteSqlLink> m_sqlLink;
    dvr::LinkRequests m_requests; // outlives a lost link
    dvr::LinkForwarding m_forwarding{*this};
    dvr::LinkFacts m_facts;         // its lock taken last
    dvr::LinkDigitalIO m_digitalIO; // its shared lock before the request table's
    dvrClientFrameCache m_frameCache;
    dvr::LinkMirrors m_mirrors{*this};          // they end, cancelling their requests, while the rest exists
    dvr::LinkServerSettings m_serverSettings;   // the set's own lock; declared on the client thread
    dvrWeakSharedObject<dvrView> m_view;        // its handle carries its own lock
    dvr::LinkCameraSelection m_cameraSelection; // forgotten when a link opens
    dvr::LinkPosFeeds m_posFeeds{*this};        // declared last, so it ends first
};
