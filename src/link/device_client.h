// dvrDevice_client: a device that links this recorder to another recorder, and the state of its link.
#pragma once

#include "devices/device.h"
#include "devices/digital_io.h"
#include "link/client_frame_cache.h"
#include "link/link_camera_selection.h"
#include "link/link_day_lists.h"
#include "link/link_digital_io.h"
#include "link/link_pos_feeds.h"
#include "link/link_server_settings.h"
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

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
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

// One state of a link with what belongs to it: the network connection and the client thread. A link
// object is never changed: every change of state installs a new one (dvrDevice_client::setConnection),
// and readers copy the handle and use the copy without a lock. The last holder of a link object
// closes its connection and stops its thread.
//
// The states whose names begin with Lost are the steps of a link being re-established after a loss:
// their failures lead back to LostDisconnected, from which the link is retried, and the link's
// cameras are kept.
class dvrConnection {
public:
    enum class State : std::int32_t {
        Uninitialized = 0,
        Disconnected = 1,
        Connecting = 2,
        Handshaking = 3,
        Connected = 4,
        Disconnecting = 5,
        LostDisconnected = 6,
        LostConnecting = 7,
        LostHandshaking = 8,
        LostDisconnecting = 9,
    };

    explicit dvrConnection(State state = State::Uninitialized);
    dvrConnection(dvrSharedObject<dvrNetwork> client, State state, std::shared_ptr<dvrClientThread> thread);
    virtual ~dvrConnection();

    virtual State getState() const { return m_state; }
    // Writes the bytes to the connection as one unit; false without a connection or when sending
    // failed. Tests stand in for the socket by overriding it.
    virtual bool sendBytes(std::string const& bytes);
    // Whether the link object holds what its state needs: none of connection and thread while
    // disconnected, both while handshaking or connected. A stand-in of a test answers for itself.
    virtual bool isConsistent() const;

    // A connection exists and is encrypted.
    bool isEncrypted() const;
    dvrSharedObject<dvrNetwork> getClient() const;
    std::shared_ptr<dvrClientThread> getThread() const { return m_thread; }

private:
    dvrSharedObject<dvrNetwork> const m_client;
    State const m_state;
    std::shared_ptr<dvrClientThread> const m_thread;
};

// The translated status text of a state ("Handshaking" for both handshaking states, "Waiting",
// "Reconnecting" and "Resetting" for the lost ones); empty for values outside the states.
dvr::UString connectionStatusString(int state);

// How long to wait, in ms, for the answer to a command an old server may not know, given how long the
// connect took (ms): a little more than the connect time for slow links, at least 350 ms.
int unknownCommandTimeout(int connectMs);

// A link to a remote recorder, presented as a device of type "client". Its settings say where the
// remote recorder is, how to log in and encrypt, which certificate is trusted, bandwidth and time-out
// limits; the link writes its status back into "connectionstatus" and "connectionerror".
//
// Opening runs as a task on the task scheduler (TCP connect, "encrypt" and TLS with a pinned
// certificate); from then on the link's client thread reads every answer and the handshake continues
// in response handlers: "versioninfo", "features", key authentication with the process's client key
// or a password login (password lines only over an encrypted connection). refresh() supervises the
// link: handshake time-out, keep-alive ping, dead sockets and the delayed re-opening of a lost link.
//
// Requests: a request is a text sent to the remote recorder under an id (from 1; 0 is never used)
// with the handler that receives its answers; answered once (negative interval) or repeated until
// deleted. A lost link keeps the table, and after the next login the requests marked to be renewed
// are sent again under their ids.
//
// While connected, the remote recorder's recordings are one of the core's record sources (location:
// the link's object name).
//
// Locks, in this order: the opener mutex, the connection mutex, the requests mutex, the active-ids
// mutex; the write lock comes last and is never held while taking another. State changes are published (settings, record source, signal)
// on the changing thread under the connection mutex. Link objects released by a state change are
// dropped after the connection mutex is let go, so a client thread is never joined under it.
class dvrDevice_client : public dvrDevice,
                         public dvr::DigitalIO,
                         public dvrEntityLinkDevice,
                         public dvrDualAuthRemote {
public:
    // One entry of the request table.
    struct Request {
        dvr::UString text;
        dvrSharedObject<dvrResponseHandler> handler;
        // Repeat interval in ms sent with the request; negative: answered once.
        std::int32_t interval = 0;
        // The entry leaves the table when its first answer arrives.
        bool once = false;
        // Sent again after every login of the link.
        bool renewAfterLogin = false;
    };

    // How the link came to be. Ordinary is a link the device opens from its own settings (the
    // "client" type's creator, the LAN search and the reverse client build it so); AdHoc is a link
    // made at run time that the device did not open from its own settings: the connection a remote
    // recorder opened to this one and then turned around, or a connection a remote recorder forwards.
    enum class Mode : std::int32_t { Ordinary = 0, AdHoc = 1 };

    // The link objects of the states without a connection.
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
    // Supervises the link (see the class comment); called by the core's refresh.
    void refresh() override;
    void stopCapture() override;
    bool isRecorderLink() const override { return true; }

    // The serial number as received from the remote recorder ("sernr").
    int getServerSerial() const override;
    Mode getMode() const { return m_mode; }
    // The record source of the remote recorder's recordings.
    dvrRecordSource getRecordSource() const;

    // ---- link state ----
    // The current link object; never empty.
    dvrSharedObject<dvrConnection> getConnection() const;
    dvrConnection::State getConnectionState() const;
    // Whether the link is in its connected state (logged in).
    bool isLinkConnected() const override;
    // Installs a link object (empty: Disconnected) and publishes the change: record source, status and
    // error settings, the system error of a lost link, the connect and disconnect buttons, the
    // cameras' link value and the signal.
    void setConnection(dvrSharedObject<dvrConnection> connection);
    // Closes the link; lost keeps the cameras and the request table and leads to LostDisconnected,
    // from which the link is opened again later.
    void closeConnection(bool lost);
    // Whether the current link object is consistent; a violation is reported to the assertion handler.
    bool checkStatusSanity() const;

    // ---- opening and handshake ----
    // Starts opening the link on the task scheduler; lost when a lost link is re-established.
    void openConnection(bool lost);
    // Makes the link objects from a connected (possibly encrypted) connection, or records the failure
    // when network is empty. opener names the opener task that produced it; a link handed in without
    // one (the role switch) is taken only while no opener is pending. Anything happens only in the
    // connecting states.
    void createConnection(dvrSharedObject<dvrNetwork> const& network, dvrConnectionOpenerTask const* opener);
    // Renews the keep-alive deadline: every received line proves the link alive.
    void alive();

    // ---- requests ----
    // Writes the text as one command line (CR LF before and after) at once on the calling thread;
    // true when it was written. False, nothing sent, unless the link is handshaking or connected
    // (also while a lost link is handshaking again) and its socket is good. The text is sent as
    // given: callers make sure it holds no line break of its own.
    bool sendMessage(dvr::UString const& text);
    // Enters a request answered once when interval is negative, else renewed after every login; the
    // id, or 0 (nothing entered) while the link is not handshaking or connected.
    std::uint32_t processRequest(dvrSharedObject<dvrResponseHandler> const& handler, dvr::UString const& text,
                                 std::int32_t interval, bool send) override;
    std::uint32_t processRequest(dvrSharedObject<dvrResponseHandler> const& handler, dvr::UString const& text,
                                 std::int32_t interval, bool once, bool renewAfterLogin, bool send) override;
    std::uint32_t processRequest(Request const& request, bool send);
    // Queues the frame of an entered request for the client thread.
    void sendRequest(std::uint32_t id);
    // Ends a request: true, and a deletion goes to the server, when it was in the table.
    bool deleteRequests(std::uint32_t id) override;
    // The bytes of a request frame ("request", id, interval and the byte length of the text on one
    // line after a CR LF, then the text) and of a request deletion.
    static std::string requestFrame(std::uint32_t id, Request const& request);
    static std::string deletionLine(std::uint32_t id);
    // The lock of the request table: hold it while using what getRequest answers.
    std::recursive_mutex& getRequestsMutex() const { return m_requestsMutex; }
    // The stored request of the id, or null.
    Request const* getRequest(std::uint32_t id) const;
    // Whether the server is believed to run the request: from the moment it is sent until it is
    // missing from two reports of the server's live requests in a row.
    bool isRequestActive(std::uint32_t id) const;
    // A report of the ids the server runs now.
    void receiveActiveRequests(std::set<std::uint32_t> ids);

    // The request table as remote SQL connections use it; it lives as long as the device.
    dvrRemoteSqlLink& getSqlLink();
    // ---- settings commands, notifications, accessors; outgoing lines; the frame cache ----
    // A change of the local login (DVR_NOTIFY_LOGIN, from the core the link registers with at
    // construction) closes, at the next refresh, a link without a user name of its own; a change of
    // the remote global settings may carry the site number; other notifications go to the device.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;
    int getSiteNumber() const;
    // Playback of this link's recordings asks for the low-bandwidth stream ("lowbandwidthrec").
    bool recordRecompressMode() const;
    // The remote camera list has arrived since the last login.
    bool hasReceivedCameras() const override;
    // What the mirrors of the remote recorder's entities use of the link: the device, its settings
    // (whose changes include every change of the link's state) and the state as a number.
    dvrNotifier& getDeviceNotifier() override { return *this; }
    dvrNotifier& getSettingsNotifier() override;
    boost::optional<int> getLinkState() const override;
    // Whether a setting of a link may be taken from the remote recorder (the settings of a role
    // switch): only settings the link saves, none local to this recorder, no secret but the
    // link's own login password, and none of the keys that steer the link itself ("connect",
    // "certaccept", "encryptionpolicy", the temporary credentials, the custom commands).
    static bool takesSettingFromPeer(dvrSettingSet const& settings, dvr::UString const& name);
    // Closes the link at the next refresh.
    void requestClose() { m_closeRequested.store(true); }

    // A line for the client thread's text slot, replacing one not yet written (dome control: only
    // the newest position matters). Only while connected and with a client thread; false otherwise.
    bool sendDomeMessage(dvr::UString const& line);
    // Queues a line for the client thread, in order; with a non-empty key only the newest line of
    // that key is sent. Only while connected and with a client thread; false otherwise.
    bool queueMessage(dvr::UString const& line, dvr::UString const& key) override;
    // Sends the name, the length of the base64 text of the bytes and that text as one line
    // (sendMessage): the whole clip in one line.
    bool sendBinary(dvr::UString const& name, unsigned char const* bytes, unsigned count);

    // Registers or unregisters a reader of the frame cache (its own address); the link keeps the
    // remote feed open while one is registered and useFrameCache() holds.
    void requireFrameCache(bool require, void const* requester);
    // "framecache" as it was when the link was last opened.
    bool useFrameCache() const;
    // Retires the current cache and publishes a new empty one (sequence 0).
    void resetFrameCache();
    // The cache current now; a later reset may replace it, which its holders see as not volatile.
    dvrSharedObject<dvrFrameCache const> getFrameCache() const;
    dvrClientFrameCache& frameCache() { return m_frameCache; }
    // The server's view position last reported by the time request; zero until then.
    dvrTime getServerViewPos() const;
    void setServerViewPos(dvrTime position);

    // ---- remote recording coverage (device_client_coverage.cpp) ----
    // Opens or ends the feed of the frame cache; called by the client thread on every pass, with the
    // id of the feed that thread keeps open (0: none). The feed ("observerecordings
    // includeoptionalinfo", every 40 ms) is open while a requester is registered and useFrameCache()
    // holds, from the login on; ending it deletes the request and resets the cache. Before the login
    // (the remote recorder would refuse the request) the id stays 0 and a later pass tries again.
    void keepFrameCacheFeed(std::uint32_t& feedId);
    // The answers of the feed, on the client thread: the first NUL-ended record is the number of the
    // oldest frame the remote recorder still reports; a number above the current cache's start replaces
    // the cache by one from that number on (with the entries it still holds). Each further NUL-ended
    // record is one frame, appended at the cache's end; a full cache is replaced by a copy with room
    // for Capacity more. An answer whose first record is missing or no number changes nothing;
    // records that do not read are skipped; an unended record ends the answer.
    void receiveRecordings(unsigned char* data, unsigned length, unsigned id);
    // Fills days with the days (1 to 31) of the month (1 to 12) of the year on which the remote
    // recorder holds recordings its login may see. Blocks until the answer arrives, abort (when given)
    // reports an abort, or the link that carried the question closes or is replaced; then days holds
    // what had arrived (nothing unless the answer came). Returns at once, days unchanged, unless the
    // link is logged in. Never on the client thread, which delivers the answer.
    void getDayList(int year, int month, std::set<int>& days, dvrAbortChecker* abort = nullptr);
    // The answers of "getdaylist", on the client thread (dvr::LinkDayLists::deliver).
    void receiveDayList(unsigned char* data, unsigned /*length*/, unsigned id) { m_dayLists.deliver(id, data); }

private:
    // The callers of getDayList waiting for their answers; its own lock; lent and looked at by the
    // callers, filled on the client thread.
    dvr::LinkDayLists m_dayLists;

public:

    // The credential requests of links whose login failed and which want new credentials; each carries
    // the object name of its link.
    static dvr::RequestHandler<dvr::UString>& getCredentialsRequestsHandler();

    // Emitted with the new state on every change of the link's state, on the changing thread, under
    // the connection mutex: slots must not wait for a thread that needs it.
    dvr::Signal<dvrConnection::State> connectionStateChanged;

    // True for a link made ad hoc rather than configured; such links are not written to the settings
    // file and remove themselves when their link becomes Disconnected.
    bool adHoc = false;

private:
    friend class dvrClientThread;
    friend class dvrConnectionOpenerTask;

    void addSettings();
    // The link's part of refresh: close requests, dead sockets, the handshake time limit, the
    // keep-alive ping and the delayed re-opening of a lost link.
    void superviseLink();
    // Drops the link objects retired by state changes; never under the connection mutex.
    void releaseRetired();
    // Raises the system error "connectionlost_" and the device's name when the link enters a lost
    // state while "erroronconnectionlost" is on; resolves it when the link is connected again.
    void reportConnectionLoss(dvrConnection::State state);
    // The opener task ended; a link it left connecting falls back to disconnected.
    void openerFinished(dvrConnectionOpenerTask const* opener);
    // The thread's side of the request table.
    void takeQueues(std::deque<std::uint32_t>& send, std::deque<std::uint32_t>& remove);
    void wakeUp();
    bool waitForWork(std::chrono::milliseconds limit);
    // Writes one unit whole on the link's connection.
    bool writeUnit(dvrNetwork& network, std::string const& bytes);

    void sendKeyAuthRequest(std::optional<std::string> const& challenge);
    void sendLoginRequest();
    void handshakeDone(bool success);
    // The login to the remote recorder succeeded: sends what the link asks for after every login.
    // A link that turns the connection around (the reverse client) replaces it.
    virtual void onLoginSuccessful();
    void receiveVersionInfo(unsigned char* data, unsigned length, unsigned id);
    void receiveFeatures(unsigned char* data, unsigned length, unsigned id);
    void receiveSerialNumber(unsigned char* data, unsigned length, unsigned id);
    void receiveKeyAuthResponse(unsigned char* data, unsigned length, unsigned id);
    void receiveLoginResponse(unsigned char* data, unsigned length, unsigned id);
    void receivePing(unsigned char* data, unsigned length, unsigned id);
    void receiveRequests(unsigned char* data, unsigned length, unsigned id);
    // A handler of this device bound to one of the receive functions above.
    dvrSharedObject<dvrResponseHandler> handler(void (dvrDevice_client::*receive)(unsigned char*, unsigned, unsigned));
    void setError(dvr::UString const& text);

    Mode const m_mode;

    mutable std::recursive_mutex m_openerMutex; // guards m_openerTask and m_replacedOpeners
    dvrSharedObject<dvrConnectionOpenerTask> m_openerTask;
    // Opener tasks that were replaced, dropped or that finished while they may still be running on
    // the task scheduler: they still point at this device, so the destructor tells each that its
    // owner is gone (and waits for one that is using it) before the device's memory goes. Entries
    // that nothing else holds any more have ended and are dropped on the next retirement.
    std::vector<dvrSharedObject<dvrConnectionOpenerTask>> m_replacedOpeners;
    // Moves the current opener task (if any) to m_replacedOpeners; under m_openerMutex.
    void retireOpener();

    mutable std::recursive_mutex m_connectionMutex; // guards the two below
    // Taken last, by getConnection alone and by the two writes of m_connection, which hold the
    // connection mutex as well: a reader holds either lock.
    mutable std::mutex m_connectionHandleLock;
    dvrSharedObject<dvrConnection> m_connection = s_disconnectedConnection;
    std::vector<dvrSharedObject<dvrConnection>> m_retired;
    std::mutex m_writeLock; // held around every unit written to the link

    std::mutex m_aliveLock; // guards the two below
    std::time_t m_aliveDeadline = 0;
    bool m_pingPending = false;
    std::atomic<std::time_t> m_handshakeStart{std::time(nullptr)};
    std::atomic<bool> m_closeRequested{false};
    double m_lastReconnectAttempt = 0; // s since 1970; refresh thread only
    std::atomic<float> m_reconnectDelay{1.0f}; // s; reset by any closing thread, grown by refresh
    std::set<std::string> m_features;  // guarded by m_connectionMutex
    dvr::RequestHandle m_credentialsRequest;
    dvr::RequestHandle m_captureRequest;
    std::once_flag m_sqlLinkMade;
    std::unique_ptr<dvrRemoteSqlLink> m_sqlLink;

    mutable std::recursive_mutex m_requestsMutex; // guards the four below
    std::map<std::uint32_t, Request> m_requests;
    std::uint32_t m_nextRequestId = 1;
    std::deque<std::uint32_t> m_sendQueue;
    std::deque<std::uint32_t> m_deleteQueue;
    mutable std::mutex m_activeLock; // guards the two below
    std::set<std::uint32_t> m_activeIds;
    std::set<std::uint32_t> m_previousActiveIds;

    std::mutex m_wakeLock; // guards m_wakeCount
    std::condition_variable m_wake;
    unsigned m_wakeCount = 0;

    // ---- forwarded connections (device_client_proxies.cpp) ----
public:
    // Keeps the request for the connections the remote recorder forwards open while the link is
    // Connected, the remote recorder offers forwarding ("proxy") and "requestforwardedconnections" is
    // on; otherwise ends it, closing the forwarded links, except while the link is being
    // re-established: their links then stay open until the next report takes them over again.
    // Called when the link becomes or stops being Connected, on the changing thread.
    void refreshProxyRequest();

private:
    // The answers to "observeproxyconnections", on the client thread: each connection reported
    // connected becomes an ad hoc link of its own (or takes over a lingering one); one reported not
    // connected has its link closed.
    void receiveProxyConnectionsResponse(unsigned char* data, unsigned length, unsigned id);
    // Deletes the request and closes or keeps the forwarded links as refreshProxyRequest says.
    void endForwarding();

    // Taken after the connection mutex and before the requests mutex.
    mutable std::recursive_mutex m_proxyMutex; // guards the three below
    std::uint32_t m_proxyRequestId = 0;
    // Connection id (as the remote recorder reports it) to the link that serves it.
    std::map<std::string, dvrWeakSharedObject<dvrDevice_client>> m_forwardedConnections;
    // Forwarded links kept open while this link is re-established.
    std::vector<dvrWeakSharedObject<dvrDevice_client>> m_lingeringDevices;
    // ---- login-time requests, server facts and the mirrored remote state ----
    // (device_client_login.cpp, device_client_mirror.cpp, device_client_events.cpp)
public:
    // The remote clock minus the local one in s, from the last ping answer; 0 before any.
    double getTimeDiff() const;
    // The remote recorder's two-person state for this link's login; false until its first answer.
    bool isDualAuthorized() const override { return m_dualAuthorized.load(); }
    // Whether the remote recorder named the feature in its last "features" answer on this link.
    bool supportsFeature(std::string const& name) const;
    // The cameras of the last camera list.
    int numCameraInputs() const override { return m_numCameraInputs.load(); }
    // Held around the creation and configuration of each mirrored camera, by every link of the
    // process, so that two links never make or configure cameras at the same time. Recursive.
    static std::recursive_mutex& cameraListMutex();

    // The remote recorder's digital inputs and outputs, numbered in one row over its I/O devices in
    // the order of its last list (dvr::LinkDigitalIO). Any thread.
    unsigned numDIOInputs() const override { return m_digitalIO.inputCount(); }
    unsigned numDIOOutputs() const override { return m_digitalIO.outputCount(); }
    // False for a number out of range.
    bool readDIOInput(unsigned index) override { return m_digitalIO.input(index); }
    // Sends "setdout" for the remote device that owns the output; nothing for a number out of range
    // or while the link has no thread.
    void writeDIOOutput(unsigned index, bool on) override;
    // The remote I/O device that owns the input or output, and its label; empty when none does.
    dvr::UString getRealDeviceNameForDIN(unsigned index) const { return m_digitalIO.deviceNameForInput(index); }
    dvr::UString getRealDeviceNameForDOUT(unsigned index) const { return m_digitalIO.deviceNameForOutput(index); }
    dvr::UString getRealDeviceLabelForDIN(unsigned index) const { return m_digitalIO.labelForInput(index); }
    dvr::UString getRealDeviceLabelForDOUT(unsigned index) const { return m_digitalIO.labelForOutput(index); }
    // Stores input states (global input number, state); numbers out of range are ignored. Observers
    // hear DVR_NOTIFY_CHANGED once when any state changed.
    void receiveDI(std::vector<std::pair<int, int>> const& states);

    // Answer handlers of the login-time requests, run on the client thread (answer bytes, length and
    // request id; a zero byte follows the bytes). Malformed answers are skipped, never fatal.
    void receiveTime(unsigned char* data, unsigned length, unsigned id);
    void receiveDualAuthorizationState(unsigned char* data, unsigned length, unsigned id);
    void receiveCameraList(unsigned char* data, unsigned length, unsigned id);
    void receiveObjectList(unsigned char* data, unsigned length, unsigned id);
    void receiveDIOList(unsigned char* data, unsigned length, unsigned id);
    void receiveEvent(unsigned char* data, unsigned length, unsigned id);
    // Whether the calling thread is posting an event received from a peer: such events are not passed
    // on to this recorder's own peers, so two recorders that mirror each other never send an event
    // back and forth.
    static bool isRelayingRemoteEvent();

private:
    // One "observedin" answer: lines of an input number within the remote device and its state.
    void receiveObservedInputs(unsigned char* data, unsigned length, unsigned id);
    // Queues a command line for the link's thread; false, nothing queued, without one.
    bool queueLinkCommand(dvr::UString const& line);
    // Finds or makes the mirrored camera of one record of the camera list and configures it; a camera
    // that cannot be made is logged and skipped.
    void mirrorCamera(long channel, dvr::UString const& token, int recordDevice, int recordChannel,
                      std::string const& settingsText);

    mutable std::mutex m_factsLock; // guards the one below
    double m_timeDiff = 0;
    std::atomic<bool> m_dualAuthorized{false};
    std::atomic<int> m_numCameraInputs{0};

    // The digital I/O mirror; its own shared lock, taken before m_requestsMutex; replaced and
    // written on the client thread, read on any.
    dvr::LinkDigitalIO m_digitalIO;
    // ---- commands, outgoing lines and the frame cache ----
    // Logs an outgoing line at debug level, without the password of a role switch or the value of
    // a "set" line.
    void logOutgoing(std::string const& line) const;
    // Sends the custom remote command a write of "rt_cmd_<n>" triggers; a label write renames it.
    void runCustomCommand(dvrCommand const& command);
    dvrClientFrameCache m_frameCache;
    mutable std::mutex m_viewPosLock; // guards m_serverViewPos
    dvrTime m_serverViewPos;
    // Starts or ends the mirror of the remote error list, as "enablesystemerrors" says.
    void updateErrorMirror(bool enabled);
    // Mirrors the shared playback session of that number; 0 ends the mirror.
    void updateSessionMirror(int session);
    // The mirrors are declared last: they end, and cancel their requests, while the rest of the
    // link exists. The lock guards the three below; it is taken before the connection mutex (a new
    // mirror enters its request) and never held while a mirror ends.
    std::mutex m_mirrorLock;
    std::shared_ptr<dvrEntitySynchronizer_client> m_errorMirror;
    int m_mirroredSession = 0;
    std::shared_ptr<dvrEntitySynchronizer_client> m_sessionMirror;

    // ---- the remote recorder's global settings and custom object lists ----
    // (dvr::LinkServerSettings, link_server_settings.cpp)
public:
    // The remote recorder's global settings as it last reported them (dvr::LinkServerSettings).
    dvrSettingSet const& getServerSettingSet() const override { return m_serverSettings.settings(); }
    // The answers to "observesettings global", on the client thread (dvr::LinkServerSettings::receive).
    void receiveSettings(unsigned char* data, unsigned length, unsigned /*id*/)
    {
        m_serverSettings.receive(data, length);
    }
    // Asks the remote recorder once for its objects of the types ("listobjects t=" and the text as
    // given); the object list's handler takes the answer. Nothing unless the link takes requests.
    void loadCustomObjects(dvr::UString const& types);

private:
    // A change of the remote recorder's global settings: its "sitenumber" becomes the link's own
    // unless "forcesitenumber" keeps the link's.
    void serverSettingChanged(dvrNotifyData* data);
    // Copies the remote "sitenumber" into the link's own; nothing before the mirror holds one.
    void copyServerSiteNumber();

    // The mirror of the remote global settings; the set's own lock; declared and written on the
    // client thread, read on any; the link observes it.
    dvr::LinkServerSettings m_serverSettings;

    // ---- the view the link serves (device_client_view.cpp) ----
public:
    // The main view as the last refresh found it (dvrView::getMainView); empty when there was none
    // or that view is gone. Any thread.
    dvrSharedObject<dvrView> getView() const { return m_view.get(); }
    // In low-bandwidth record viewing, tells the remote recorder which of its cameras the view shows
    // from this link's recordings: "selectcameras" with their channels, or "enablemask" with channel
    // and zone mask pairs while the view searches motion areas; no channels when the view shows
    // every camera of the link. Each change is followed by "clearbuffer x"; a selection equal to the
    // last one sent on this link sends nothing. Nothing without a view. On the client thread.
    void sendCameraSelection();

private:
    // Follows the process's main view; on the main thread, from refresh.
    void trackMainView();
    // One pass of the client thread in low-bandwidth record viewing, once the camera list has
    // arrived: in a new wall-clock second (lastSecond is the thread's own record of the last one)
    // reports the view's playback position ("seekto") while it plays this link's recordings, and its
    // speed ("setspeed"; 0 while live, dragged, buffering or showing nothing of this link).
    void reportPlaybackPosition(std::int64_t& lastSecond);

    dvrWeakSharedObject<dvrView> m_view; // its handle carries its own lock
    // The camera selection last sent on this link; its own lock, taken last; changed on the client
    // thread, forgotten when a link opens (under the connection mutex).
    dvr::LinkCameraSelection m_cameraSelection;

    // ---- the remote recorder's point-of-sale feeds (dvr::LinkPosFeeds) ----
public:
    // The answer to "listposservers", on the client thread (dvr::LinkPosFeeds::receiveList).
    void receivePOSServerList(unsigned char* data, unsigned length, unsigned /*id*/)
    {
        m_posFeeds.receiveList(data, length);
    }
    // The proxies of the remote feeds, in the order of the last list. Any thread.
    std::vector<dvrSharedObject<dvrDevice>> posServers() const { return m_posFeeds.proxies(); }

private:
    // The proxies of the remote feeds; its own lock; replaced on the client thread, read on any.
    dvr::LinkPosFeeds m_posFeeds{*this};
};
