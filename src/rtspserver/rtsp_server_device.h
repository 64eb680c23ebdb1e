// RTSPServerDevice ("rtspserver"): the recorder as an RTSP server for players. It owns the server
// layer's scheduler and environment, runs one DynamicRTSPServer on its own event-loop thread while it
// captures, publishes views under stream names and builds the RTSP address of a camera.
#pragma once

#include "devices/device.h"
#include "devices/served_address.h"
#include "rtsp/server.h"
#include "rtspserver/view_reaper.h"
#include "runtime/notifier.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

class dvrCamera;
class dvrSettingSet;
class dvrUser;
class dvrView;
class DynamicRTSPServer;

// The user whose Digest login the current request of this thread carried; empty outside the event
// loop's step that handles it. Only the server threads set it.
dvrSharedObject<dvrUser>& authenticatedRTSPUser();

// The event loop of an RTSP server: each step forgets the step's authenticated user at its end.
class AuthenticationCleaningScheduler : public rtsp::Scheduler {
public:
    AuthenticationCleaningScheduler() : rtsp::Scheduler(10000) {}
    void singleStep() override;
};

// The environment with the device's settings, which stream parts read, and the reaper that takes
// the views and playback cameras of ended streams off the event loop.
class RTSPUsageEnvironment : public rtsp::Environment {
public:
    RTSPUsageEnvironment(rtsp::Scheduler& scheduler, dvrSettingSet* settings) : rtsp::Environment(scheduler), m_settings(settings) {}
    dvrSettingSet* settings() const { return m_settings; }
    ViewReaper& reaper() { return m_reaper; }

private:
    dvrSettingSet* const m_settings;
    ViewReaper m_reaper;
};

// Logins of the recorder's users: a user's Digest hash is made from the stored password at every
// request, so a changed password counts at once and no password is kept.
class RTSPAuthenticationDatabase : public rtsp::AuthenticationDatabase {
public:
    RTSPAuthenticationDatabase() = default;
    std::optional<std::string> lookupHa1(std::string const& user) override;
};

class RTSPServerDevice : public dvrDevice {
public:
    RTSPServerDevice();
    ~RTSPServerDevice() override;

    dvr::UString getType() const override { return dvr::US("rtspserver"); }
    bool isServer() const override { return true; }
    int numCameraInputs() const override { return 0; }
    void handleCommand(dvrCommand const& command) override;

    // The running server; null while stopped.
    DynamicRTSPServer* server() const { return m_server.get(); }
    // The port the server listens on; 0 while stopped.
    std::uint16_t port() const;
    // "RTSP" and the server's address while it runs (127.0.0.1 when it listens on every address).
    std::vector<dvr::ServedAddress> servedAddresses() const;

    // Published views: "view/<name>" opens them. A second view under a name replaces the first.
    void registerView(dvrSharedObject<dvrView> const& view, dvr::UString const& name);
    void deregisterView(dvr::UString const& name);
    dvrSharedObject<dvrView> view(dvr::UString const& name) const;

    // "rtsp://<host>:<port>/<camera's object name>"; empty while no server runs.
    dvr::UString rtspUrl(dvrCamera const& camera, dvr::UString const& host) const;

    // Where the server listens; the whole network by default, tests use the loopback address.
    static void setBindAddress(std::string address);

protected:
    bool doInit() override;
    bool startCapture() override;
    void stopCapture() override;

private:
    void refreshCameraAddresses();

    dvr::RequestHandle m_captureRequest;
    std::unique_ptr<AuthenticationCleaningScheduler> m_scheduler;
    std::unique_ptr<RTSPUsageEnvironment> m_env;
    std::unique_ptr<RTSPAuthenticationDatabase> m_auth;
    std::unique_ptr<DynamicRTSPServer> m_server;
};

// The server of the device, with the recorder's stream names (stream_lookup.cpp), the login check of
// its users, and per client session the session, its video subsession and the notices of sessions
// set up (DVR_NOTIFY_ITEM_ADDED) and gone (DVR_NOTIFY_ITEM_REMOVED, data: SessionIdNotify).
class DynamicRTSPServer : public rtsp::Server, public dvrNotifier {
public:
    DynamicRTSPServer(RTSPServerDevice& device, RTSPUsageEnvironment& env, int socket, std::uint16_t port,
                      rtsp::AuthenticationDatabase* auth, unsigned reclamationSeconds, rtsp::Limits const& limits = {});
    ~DynamicRTSPServer() override;

    // Runs the event loop on its own thread until stop.
    void start();
    void stop();

    rtsp::MediaSession* lookupServerMediaSession(std::string const& streamName, bool isFirstLookupInSession) override;
    void removeClientSession(unsigned sessionId);

    RTSPServerDevice& device() { return m_device; }
    // The video subsession and the client session recorded for a session id (null when none); for
    // the observers of the notices, on the server thread.
    class VideoViewMediaSubsession* videoSubsession(unsigned sessionId) const;
    ClientSession* clientSession(unsigned sessionId) const;
    // Client sessions that have a view of their own (the streams whose playback cameras run threads).
    std::size_t ownViewCount() const { return m_ownViews.size(); }

protected:
    bool specialClientUserAccessCheck(int socket, sockaddr_in const& address, std::string const& urlSuffix,
                                      std::string const& username) override;
    ClientConnection* createNewClientConnection(int socket, sockaddr_in const& address) override;
    ClientSession* createNewClientSession(unsigned sessionId) override;

private:
    friend class ClientSessionRTSP;
    rtsp::MediaSession* liveBranch(struct LookupContext const& context);
    rtsp::MediaSession* renderedBranch(struct LookupContext const& context, dvrSharedObject<dvrView> const& published);
    // Whether a stream that needs a view of its own may have one more: refused (453) when the server
    // or the login runs its most already.
    bool roomForOwnView();

    RTSPServerDevice& m_device;
    RTSPUsageEnvironment& m_env;
    std::atomic<char> m_stop{0};
    std::thread m_thread;
    std::map<unsigned, ClientSession*> m_clientSessions;
    std::map<unsigned, rtsp::MediaSession*> m_sessions;
    std::map<unsigned, class VideoViewMediaSubsession*> m_videoSubsessions;
    std::map<unsigned, std::string> m_ownViews; // session id to its login
};

// The connection: DESCRIBE looks its stream up under the session prefix "0000000000".
class ClientConnectionRTSP : public rtsp::Server::ClientConnection {
public:
    using rtsp::Server::ClientConnection::ClientConnection;
    void handleCmd_DESCRIBE(std::string const& urlPreSuffix, std::string const& urlSuffix, rtsp::Request const& request) override;
};

// A client session: SETUP looks its stream up under the session's own prefix; going, it leaves the
// server's maps after DVR_NOTIFY_ITEM_REMOVED.
class ClientSessionRTSP : public rtsp::Server::ClientSession {
public:
    struct SessionIdNotify : public dvrNotifyData {
        explicit SessionIdNotify(unsigned id) : sessionId(id) {}
        unsigned sessionId;
    };

    ClientSessionRTSP(DynamicRTSPServer& server, unsigned sessionId);
    ~ClientSessionRTSP() override;
    void handleCmd_SETUP(rtsp::Server::ClientConnection& connection, std::string const& urlPreSuffix,
                         std::string const& urlSuffix, rtsp::Request const& request) override;

private:
    DynamicRTSPServer& m_owner;
};
