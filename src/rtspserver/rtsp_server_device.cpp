// The RTSP server device, its server thread, its logins and its client objects.
#include "rtspserver/rtsp_server_device.h"

#include "core/core.h"
#include "devices/camera.h"
#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "playback/view.h"
#include "playback/view_streams.h"
#include "runtime/thread_name.h"
#include "tools/command.h"
#include "tools/console_notice.h"
#include "users/abstract_user_manager.h"
#include "users/directory.h"
#include "users/passwords.h"
#include "users/user.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// Registers the device type, keeps its settings and turns capture into a listening server: while
// capture is wanted, startCapture binds a socket and builds the login database and the server,
// whose event loop runs on its own thread. For a request with a login, the access check stores the
// user in a per-thread slot, stream lookup reads it, and the scheduler empties it when the step
// ends. Client sessions enter the server's maps on creation and leave them from their destructor,
// so the server must outlive its sessions. Teardown runs in reverse: join the loop thread, destroy
// the server, drop the logins, stop the reaper.
dvrDevice* createRtspServerDevice(char const*, void*)
{
    return new RTSPServerDevice();
}

// Built during static initialisation, so it hands over only a function pointer; no device exists
// until the factory is called. The type string is the same one getType() returns.
dvr::DeviceAdder const s_rtspServerAdder(PeripheralFactory<dvrDevice>(0, "rtspserver", "RTSP server", &createRtspServerDevice,
                                                                      nullptr, nullptr, dvr::Cameraness::NotCamera,
                                                                      dvr::DeviceCategory::Service));

// wxGetTranslation gives the text back unchanged when no translation is loaded, so labels fall
// back to English.
dvr::UString tr(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

std::mutex bindLock;
// Hands out a reference to the shared string, so callers hold bindLock while they read or assign
// it and copy it out before letting go.
std::string& bindAddress()
{
    static std::string address = "0.0.0.0";
    return address;
}

constexpr unsigned reclamationSeconds = 65;

} // namespace

dvrSharedObject<dvrUser>& authenticatedRTSPUser()
{
    // One slot per thread: a login handled on the event-loop thread is invisible to other threads,
    // and no lock is needed.
    thread_local dvrSharedObject<dvrUser> user;
    return user;
}

void AuthenticationCleaningScheduler::singleStep()
{
    rtsp::Scheduler::singleStep();
    dvrSharedObject<dvrUser> gone;
    // The swap empties the slot first; the user reference is released when gone leaves scope, by
    // which time the thread no longer carries a login.
    std::swap(gone, authenticatedRTSPUser());
}

// Returns the Digest HA1, the MD5 of "user:realm:password"; user "anna" with password "x" in realm
// "R" hashes "anna:R:x". Without a user manager or a matching user it returns nullopt.
std::optional<std::string> RTSPAuthenticationDatabase::lookupHa1(std::string const& user)
{
    dvrAbstractUserManager* const users = dvr::directory().userManager();
    if (users == nullptr)
        return std::nullopt;
    dvrSharedObject<dvrUser> const found = users->getUserByLoginName(dvr::UString::fromUTF8(user));
    if (!found)
        return std::nullopt;
    // The plain password lives only for this hash.
    std::string const plain = decryptPassword(found->getPassword()).getUTF8();
    return md5Hex(user + ":" + realm() + ":" + plain);
}

// ---- the device ----

RTSPServerDevice::RTSPServerDevice()
    : dvrObject(dvr::deviceServices().core()), dvrDevice(dvr::deviceServices().core()),
      m_scheduler(std::make_unique<AuthenticationCleaningScheduler>()),
      m_env(std::make_unique<RTSPUsageEnvironment>(*m_scheduler, getSettingSet()))
{
    dvrSettingSet& settings = *getSettingSet();
    settings.add(dvr::US("restartnote"), tr("The RTSP server needs to be restarted for the changed settings to take place."),
                 dvr::UString(), {DVR_LABEL, DVR_VALUE_NONE}, DVR_SETTING_NOSAVE);
    settings.add(dvr::US("requireauth"), tr("Require authentication"),
                 tr("When this setting is enabled, a valid login and password is needed to access the RTSP server."),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    // New servers ask for logins; a saved explicit 0 still applies when the settings are read.
    settings.setIn(dvr::US("requireauth"), 1);
    // Port and requireauth are read only in startCapture, so a change needs a restart, which
    // handleCommand brings about. Quality, fps, onlyiframes and timestampcolor are read at stream
    // lookup and apply to streams built afterwards.
    settings.add(dvr::US("port"), tr("Server port"),
                 tr("The TCP port for incoming connections. Has to match the port setting on the connecting client."),
                 {DVR_TEXT, DVR_VALUE_INT});
    settings.setIn(dvr::US("port"), 8554);
    settings.add(dvr::US("quality"), tr("Quality"), tr("The default compression quality of the RTSP video streams."),
                 {DVR_SLIDER, DVR_VALUE_INT}, {0, 100}, 0);
    settings.setIn(dvr::US("quality"), 50);
    settings.add(dvr::US("fps"), tr("Frame rate (fps)"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT}, {0, 60}, 0);
    settings.setIn(dvr::US("fps"), 25);
    settings.add(dvr::US("onlyiframes"), tr("Send only keyframes in live mode"),
                 tr("Send only the keyframes from the original camera stream, and ignore the frames in between."),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.setIn(dvr::US("onlyiframes"), 0);
    settings.add(dvr::US("timestampcolor"), tr("Time stamp color"),
                 tr("The color of the timestamp embedded into the upper left corner of the video stream."),
                 {DVR_CHOICE, DVR_VALUE_STRING});
    static char const* const colours[][2] = {{"disabled", "Disabled"}, {"white", "White"}, {"black", "Black"},
                                             {"red", "Red"},           {"green", "Green"}, {"blue", "Blue"}};
    // The first string is the stored value that renderedBranch reads back, so it must stay fixed;
    // only the second is translated for display.
    for (auto const& [value, label] : colours)
        settings.addOption(dvr::US("timestampcolor"), tr(label), 0, dvr::UString::fromUTF8(value));
    settings.setS(dvr::US("timestampcolor"), dvr::US("disabled"));
    settings.add(dvr::US("restart"), tr("Restart the RTSP server"), dvr::UString(), {DVR_BUTTON, DVR_VALUE_INT},
                 DVR_SETTING_NOSAVE);
}

RTSPServerDevice::~RTSPServerDevice()
{
    // stopCapture must run while m_env still exists, because it stops the reaper held there. The
    // environment then goes before the scheduler it was constructed on.
    deinit();
    stopCapture();
    m_env.reset();
    m_scheduler.reset();
    notify(DVR_NOTIFY_DESTROYED);
    // m_server is null by now, so rtspUrl returns an empty address to a camera that asks during
    // this refresh.
    refreshCameraAddresses();
    m_captureRequest = dvr::RequestHandle();
}

// Takes effect at the next startCapture; a socket that is already bound is not moved.
void RTSPServerDevice::setBindAddress(std::string address)
{
    std::lock_guard<std::mutex> const lock(bindLock);
    bindAddress() = std::move(address);
}

bool RTSPServerDevice::doInit()
{
    // Capture stays wanted for the device's whole life.
    m_captureRequest = requestCapture();
    refreshCameraAddresses();
    return dvrDevice::doInit();
}

bool RTSPServerDevice::startCapture()
{
    if (m_env->ourIPAddress().empty()) {
        m_env->log(m_env->resultMsg());
        return false;
    }
    // The base class starts first. Each later failure undoes this with dvrDevice::stopCapture(),
    // because this class's own stopCapture returns at once while m_server is null.
    if (!dvrDevice::startCapture())
        return false;
    if (m_server)
        return true;
    int const configured = getSettingSet()->getI(dvr::US("port"));
    std::uint16_t port = static_cast<std::uint16_t>(configured & 0xffff);
    std::string address;
    {
        std::lock_guard<std::mutex> const lock(bindLock);
        address = bindAddress();
    }
    int const socket = rtsp::Server::setUpOurSocket(*m_env, port, address);
    if (socket < 0) {
        std::string const problem =
            "port " + std::to_string(configured) + " (setting \"port\") cannot be bound: " + m_env->resultMsg();
        m_env->log(problem);
        dvr::sayOnConsole("The RTSP server's " + problem);
        dvrDevice::stopCapture();
        return false;
    }
    // A null m_auth means the server runs without logins. The server receives a raw pointer to it,
    // so m_auth has to outlive m_server, both here and in stopCapture.
    if (getSettingSet()->getI(dvr::US("requireauth")) != 0)
        m_auth = std::make_unique<RTSPAuthenticationDatabase>();
    m_server = std::make_unique<DynamicRTSPServer>(*this, *m_env, socket, port, m_auth.get(), reclamationSeconds);
    // std::thread throws std::system_error when no thread can be created. The catch block then
    // takes everything down again, so a later startCapture begins from a clean state.
    try {
        // The reaper runs before the event loop does, ready to take over views as soon as a stream
        // can end.
        m_env->reaper().start();
        m_server->start();
    } catch (std::system_error const&) {
        m_server.reset();
        m_auth.reset();
        m_env->reaper().stop();
        dvrDevice::stopCapture();
        return false;
    }
    // Only now does rtspUrl have a server and a port to build camera addresses from.
    refreshCameraAddresses();
    return true;
}

// Does nothing without a server, so the destructor may call it after an earlier stop. The loop
// thread is joined before the server is destroyed, and destroying the server closes the remaining
// sessions while the reaper still runs.
void RTSPServerDevice::stopCapture()
{
    if (!m_server)
        return;
    m_server->stop();
    m_server.reset();
    m_auth.reset();
    // The views of the sessions that ended with the server are let go last.
    m_env->reaper().stop();
    dvrDevice::stopCapture();
}

void RTSPServerDevice::handleCommand(dvrCommand const& command)
{
    dvrDevice::handleCommand(command);
    if (command.isIdent(dvr::US("restart")) || command.isIdent(dvr::US("requireauth")) || command.isIdent(dvr::US("port"))) {
        // A stop request dropped at once: the capturing machinery stops the server and starts it again.
        dvr::RequestHandle const restart = requestCaptureStop();
    }
}

std::uint16_t RTSPServerDevice::port() const
{
    return m_server ? m_server->port() : 0;
}

std::vector<dvr::ServedAddress> RTSPServerDevice::servedAddresses() const
{
    std::uint16_t const bound = port();
    if (bound == 0)
        return {};
    std::string address;
    {
        std::lock_guard<std::mutex> const lock(bindLock);
        address = bindAddress();
    }
    bool const every = address.empty() || address == "0.0.0.0";
    return {{dvr::US("RTSP"),
             dvr::UString::fromUTF8("rtsp://" + (every ? std::string("127.0.0.1") : address) + ":" +
                                    std::to_string(bound) + "/"),
             every}};
}

void RTSPServerDevice::registerView(dvrSharedObject<dvrView> const& view, dvr::UString const& name)
{
    dvr::service<dvr::ViewStreams>().registerView(view, name);
}

// Withdraws a name by registering an empty view under it.
void RTSPServerDevice::deregisterView(dvr::UString const& name)
{
    dvr::service<dvr::ViewStreams>().registerView(dvrSharedObject<dvrView>(), name);
}

dvrSharedObject<dvrView> RTSPServerDevice::view(dvr::UString const& name) const
{
    return dvr::service<dvr::ViewStreams>().findView(name);
}

dvr::UString RTSPServerDevice::rtspUrl(dvrCamera const& camera, dvr::UString const& host) const
{
    if (!m_server)
        return {};
    return dvr::UString::fromUTF8("rtsp://" + host.getUTF8() + ":" + std::to_string(m_server->port()) + "/" +
                                  camera.getName().getUTF8());
}

void RTSPServerDevice::refreshCameraAddresses()
{
    // The core may be absent, and both the camera list and its single entries may be empty, hence
    // the three checks.
    if (g_core == nullptr)
        return;
    if (auto const cameras = g_core->devices().getCameras())
        for (dvrSharedObject<dvrCamera> const& camera : *cameras)
            if (camera)
                camera->refreshRTSPURLs();
}

// ---- the server ----

DynamicRTSPServer::DynamicRTSPServer(RTSPServerDevice& device, RTSPUsageEnvironment& env, int socket, std::uint16_t port,
                                     rtsp::AuthenticationDatabase* auth, unsigned reclamation, rtsp::Limits const& limits)
    : rtsp::Server(env, socket, port, auth, reclamation, limits), m_device(device), m_env(env)
{
}

DynamicRTSPServer::~DynamicRTSPServer()
{
    // The event loop uses the same maps, so its thread must have ended before they are touched.
    // Closing the sessions cannot be left to the base destructor: each session's destructor calls
    // removeClientSession, which needs these members.
    stop();
    // Client sessions go first, each raising its notice, while the maps still exist.
    closeAllClientSessions();
    m_clientSessions.clear();
    m_sessions.clear();
    m_videoSubsessions.clear();
}

void DynamicRTSPServer::start()
{
    m_thread = std::thread([this] {
        SetThreadName("virtual void* DynamicRTSPServer::Entry()");
        m_env.taskScheduler().doEventLoop(&m_stop);
    });
}

void DynamicRTSPServer::stop()
{
    // Nothing here sets the flag back to 0, so a stopped server is not started again; startCapture
    // builds a new one. The joinable test lets the destructor call stop a second time.
    m_stop = 1;
    if (m_thread.joinable())
        m_thread.join();
}

bool DynamicRTSPServer::specialClientUserAccessCheck(int, sockaddr_in const&, std::string const&, std::string const& username)
{
    // Without a login database everyone passes and the user slot stays empty; lookup skips its
    // rights checks in that case too.
    if (authDatabase() == nullptr)
        return true;
    dvrAbstractUserManager* const users = dvr::directory().userManager();
    dvrSharedObject<dvrUser> const user = users != nullptr ? users->getUserByLoginName(dvr::UString::fromUTF8(username))
                                                           : dvrSharedObject<dvrUser>();
    if (!user || !user->canDo(dvr::US("c_remote")))
        return false;
    // Stored only after "c_remote" was granted. mayWatch and the stream branches read it later in
    // the same event-loop step, before singleStep clears it.
    authenticatedRTSPUser() = user;
    return true;
}

rtsp::Server::ClientConnection* DynamicRTSPServer::createNewClientConnection(int socket, sockaddr_in const& address)
{
    return new ClientConnectionRTSP(*this, socket, address);
}

rtsp::Server::ClientSession* DynamicRTSPServer::createNewClientSession(unsigned sessionId)
{
    auto* const session = new ClientSessionRTSP(*this, sessionId);
    // A plain pointer, valid until the session's destructor calls removeClientSession.
    m_clientSessions[sessionId] = session;
    return session;
}

void DynamicRTSPServer::removeClientSession(unsigned sessionId)
{
    ClientSessionRTSP::SessionIdNotify notice(sessionId);
    // Observers are told before anything is erased, so they can still find the session and its
    // video subsession by id. Erasing an id that a map lacks does nothing, and dropping the
    // m_ownViews entry frees a place for roomForOwnView.
    notify(DVR_NOTIFY_ITEM_REMOVED, &notice);
    m_clientSessions.erase(sessionId);
    m_sessions.erase(sessionId);
    m_videoSubsessions.erase(sessionId);
    m_ownViews.erase(sessionId);
}

bool DynamicRTSPServer::roomForOwnView()
{
    std::string const& login = currentLoginKey();
    std::size_t const ofLogin = static_cast<std::size_t>(
        std::count_if(m_ownViews.begin(), m_ownViews.end(), [&](auto const& entry) { return entry.second == login; }));
    // Both bounds must have room. With a per-login limit of 2, a login that already has two views
    // is refused however few the server runs in total. Nothing is reserved here; renderedBranch
    // adds the entry once the view is built.
    if (m_ownViews.size() < limits().ownViews && ofLogin < limits().ownViewsPerLogin)
        return true;
    // 453 is RTSP's "Not Enough Bandwidth".
    refuseLookupWith(453);
    return false;
}

VideoViewMediaSubsession* DynamicRTSPServer::videoSubsession(unsigned sessionId) const
{
    // Uses find rather than operator[], which would insert a null entry for an unknown id.
    auto const found = m_videoSubsessions.find(sessionId);
    return found == m_videoSubsessions.end() ? nullptr : found->second;
}

rtsp::Server::ClientSession* DynamicRTSPServer::clientSession(unsigned sessionId) const
{
    auto const found = m_clientSessions.find(sessionId);
    return found == m_clientSessions.end() ? nullptr : found->second;
}

// ---- client objects ----

void ClientConnectionRTSP::handleCmd_DESCRIBE(std::string const& urlPreSuffix, std::string const& urlSuffix,
                                              rtsp::Request const& request)
{
    // Ten zeros stand for session id 0, which lookup neither caches nor gives a view of its own.
    rtsp::Server::ClientConnection::handleCmd_DESCRIBE("0000000000" + urlPreSuffix, urlSuffix, request);
}

ClientSessionRTSP::ClientSessionRTSP(DynamicRTSPServer& server, unsigned sessionId)
    : rtsp::Server::ClientSession(server, sessionId), m_owner(server)
{
}

ClientSessionRTSP::~ClientSessionRTSP()
{
    m_owner.removeClientSession(sessionId());
}

void ClientSessionRTSP::handleCmd_SETUP(rtsp::Server::ClientConnection& connection, std::string const& urlPreSuffix,
                                        std::string const& urlSuffix, rtsp::Request const& request)
{
    char prefix[16];
    // Zero-padded to ten digits, the width of the largest 32-bit id, so the prefix has a fixed
    // length: id 4711 becomes "0000004711". Lookup uses the id to return the same media session
    // for each SETUP of one client session.
    std::snprintf(prefix, sizeof prefix, "%010u", sessionId());
    rtsp::Server::ClientSession::handleCmd_SETUP(connection, prefix + urlPreSuffix, urlSuffix, request);
}
