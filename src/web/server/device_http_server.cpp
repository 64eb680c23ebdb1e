// The web server device: settings, capture start and stop, commands, page registries, cache file
// counts, custom messages, repurposing and the URL builders.
#include "web/server/device_http_server.h"

#include "devices/camera.h"
#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "rules/message_source.h"
#include "runtime/task_scheduler.h"
#include "tools/command.h"
#include "tools/path.h"
#include "tools/steady_clock.h"
#include "users/directory.h"
#include "users/passwords.h"
#include "users/user.h"
#include "web/server/administration_relay.h"
#include "web/server/http_server_accepter_thread.h"
#include "web/server/repurposed_http_server_mode.h"
#include "web/server/web_page_session.h"
#include "web/server/web_server_services.h"
#include "web/websocket_limits.h"
#include "windows/certificate_warning_dialog.h"

#include <wx/filefn.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstdlib>

namespace {

dvrDevice* createHttpServer(char const*, void*)
{
    return new dvrDevice_httpServer(dvr::deviceServices().core());
}

dvr::DeviceAdder const s_httpServerAdder(PeripheralFactory<dvrDevice>(0, "httpserver", "Web server", &createHttpServer,
                                                                      nullptr, nullptr, dvr::Cameraness::NotCamera,
                                                                      dvr::DeviceCategory::Service));

dvr::UString tr(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

dvr::UString format(dvr::UString const& pattern, dvr::UString const& a, dvr::UString const& b = {},
                    dvr::UString const& c = {}, dvr::UString const& d = {})
{
    return dvr::UString::fromWX(wxString::Format(pattern.getWX(), a.getWX(), b.getWX(), c.getWX(), d.getWX()));
}

} // namespace

dvrDevice_httpServer::dvrDevice_httpServer(dvrCore* core)
    : dvrObject(core), dvrDevice(core), m_administration(std::make_shared<dvr::AdministrationSession>())
{
    addBrokenInfoSetting();
    addSettings();
}

dvrDevice_httpServer::~dvrDevice_httpServer()
{
    deinit();
    reapPages(true);
    {
        std::lock_guard lock(m_stateLock);
        m_repurposedMode = dvrSharedObject<dvrRepurposedHTTPServerMode>();
        m_messageSource.reset();
    }
    // Released without the state lock: the release reaches the capturing device's own lock, which is
    // taken before the state lock everywhere else.
    m_captureRequest = dvr::RequestHandle();
}

void dvrDevice_httpServer::addSettings()
{
    dvrSettingSet& settings = *getSettingSet();
    settings.add(dvr::US("protocols"), tr("Protocols"),
                 tr("Use regular HTTP connections, encrypted HTTPS connections, or both."),
                 {DVR_CHOICE, DVR_VALUE_INT});
    settings.addOption(dvr::US("protocols"), tr("HTTP only"), 1);
    settings.addOption(dvr::US("protocols"), tr("HTTPS only"), 2);
    settings.addOption(dvr::US("protocols"), tr("HTTP and HTTPS"), 3);
    settings.setIn(dvr::US("protocols"), 1);

    dvr::UString const portText = format(
        dvr::US("%s\n%s"),
        tr("The TCP port that is used for incoming HTTP requests. Typically port 80 is used for HTTP, but other ports "
           "may be used if 80 is already in use or not allowed for other reasons. If using a value other than 80, "
           "you will need to include the port number in the URL when accessing the server with a web browser. For "
           "example: http://localhost:8080"),
        tr("The web server needs to be restarted for the changes to apply."));
    settings.add(dvr::US("port"), tr("HTTP port"), portText, {DVR_TEXT, DVR_VALUE_INT});
    settings.setIn(dvr::US("port"), 80);
    settings.add(dvr::US("sslport"), tr("HTTPS port"),
                 tr("The TCP port that is used for incoming HTTPS requests. Typically port 443 is used for HTTPS, but "
                    "other ports may be used if 443 is already in use or not allowed for other reasons."),
                 {DVR_TEXT, DVR_VALUE_INT});
    settings.setIn(dvr::US("sslport"), 443);
    settings.add(dvr::US("requireauth"), tr("Require authentication"),
                 tr("Login and password are needed to access the web server."), {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.setIn(dvr::US("requireauth"), 1);

    dvr::UString const form = format(dvr::US("http(s)://<%s>%s?%s=<%s>"), tr("Hostname or IP address"),
                                     dvr::US(sc_customMessagePath), dvr::US(sc_customMessageParameter), tr("Message"));
    dvr::UString const messageText =
        format(tr("When enabled, the server will receive custom HTTP requests of form:\n%s\nYou can create rules "
                  "that monitor these messages, allowing some control by HTTP."),
               form);
    settings.add(dvr::US("enablemessagesource"), tr("Receive custom messages"), messageText,
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.add(dvr::US("restart"), tr("Restart web server"), dvr::UString(), {DVR_BUTTON, DVR_VALUE_INT},
                 DVR_SETTING_NOSAVE);
    settings.add(dvr::US("webminuser"), tr("Administration tool user"),
                 tr("The login with which the web server opens the local administration tool."),
                 {DVR_TEXT, DVR_VALUE_STRING}, DVR_SETTING_NOSAVE | DVR_SETTING_ADVANCED);
    settings.add(dvr::US("webminpassword"), tr("Administration tool password"), dvr::UString(),
                 {DVR_TEXT, DVR_VALUE_STRING}, DVR_SETTING_NOSAVE | DVR_SETTING_ADVANCED);
}

dvr::UString dvrDevice_httpServer::getType() const
{
    return dvr::US("httpserver");
}

bool dvrDevice_httpServer::doInit()
{
    m_captureRequest = requestCapture();
    return dvrDevice::doInit();
}

bool dvrDevice_httpServer::startCapture()
{
    if (!dvrDevice::startCapture())
        return false;
    // The installation's secrets are made at the first start, before any client could need them.
    dvr::WebSecrets const secrets = dvr::webServerServices().secrets();
    startAdministrationLogin(secrets);
    dvr::UString bindHost;
    std::string credentials;
    {
        std::lock_guard lock(m_stateLock);
        bindHost = m_bindHost;
        credentials = m_credentialsFile;
    }
    int const protocols = getSettingSet()->getI(dvr::US("protocols"));
    for (int bit = 0; bit < 2; ++bit) {
        if ((protocols & (1 << bit)) == 0)
            continue;
        bool const https = bit == 1;
        char const* const setting = https ? "sslport" : "port";
        auto accepter = std::make_unique<dvrHTTPServerAccepterThread>(
            this, getSettingSet()->getI(dvr::UString::fromUTF8(setting)), https, bindHost, setting, credentials);
        if (!accepter->run()) {
            accepter.reset();
            dvrDevice::stopCapture();
            return false;
        }
        std::lock_guard lock(m_stateLock);
        m_accepters.push_back(std::move(accepter));
    }
    return true;
}

void dvrDevice_httpServer::stopCapture()
{
    std::vector<std::unique_ptr<dvrHTTPServerAccepterThread>> accepters;
    {
        std::lock_guard lock(m_stateLock);
        accepters.swap(m_accepters);
    }
    for (std::unique_ptr<dvrHTTPServerAccepterThread>& accepter : accepters)
        accepter->wakeUpAndDelete();
    accepters.clear();
    reapPages(true);
    dvrSharedObject<dvr::Task> login;
    {
        std::lock_guard lock(m_stateLock);
        login = std::move(m_loginTask);
        m_loginTask = dvrSharedObject<dvr::Task>();
    }
    if (auto* const abortable = dynamic_cast<dvr::Abortable*>(login.operator->()))
        abortable->abort();
    dvrDevice::stopCapture();
}

void dvrDevice_httpServer::startAdministrationLogin(dvr::WebSecrets const& secrets)
{
    // No built-in login: without a configured user the server never logs in.
    if (secrets.adminUser.empty())
        return;
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    if (scheduler == nullptr)
        return;
    dvrSharedObject<dvr::Task> const task(new dvr::AdministrationLoginTask(
        m_administration, administrationToolPort(), dvr::UString::fromUTF8(secrets.adminUser),
        ::decryptPassword(dvr::UString::fromUTF8(secrets.adminPassword))));
    {
        std::lock_guard lock(m_stateLock);
        m_loginTask = task;
    }
    if (!scheduler->pushTask(task)) {
        std::lock_guard lock(m_stateLock);
        m_loginTask = dvrSharedObject<dvr::Task>();
    }
}

void dvrDevice_httpServer::handleCommand(dvrCommand const& command)
{
    if (command.isIdent(dvr::US("webminuser")) || command.isIdent(dvr::US("webminpassword"))) {
        // The login goes to the secrets file, never into the settings.
        dvr::WebSecrets const secrets = dvr::webServerServices().secrets();
        if (command.isIdent(dvr::US("webminuser"))) {
            dvr::webServerServices().storeAdministrationLogin(command.param[4].getUTF8(), secrets.adminPassword);
        } else {
            dvr::UString const value = command.param[4];
            // A stored form is kept as it is; a plain one is scrambled first.
            dvr::UString const scrambled =
                value.getUTF8().rfind("}", 0) == 0 || value.empty() ? value : ::encryptPassword(value);
            dvr::webServerServices().storeAdministrationLogin(secrets.adminUser, scrambled.getUTF8());
        }
        return;
    }
    dvrDevice::handleCommand(command);
    dvrSettingSet& settings = *getSettingSet();
    if (command.isType(dvr::US("string"))) {
        settings.setSn(command.param[2], command.param[4]);
        return;
    }
    if (!command.isType(dvr::US("int")))
        return;
    if (command.isIdent(dvr::US("restart"))) {
        // A stop request released at once: the capture machinery stops the server and starts it again.
        static_cast<void>(requestCaptureStop());
    } else if (command.isIdent(dvr::US("enablemessagesource"))) {
        std::string const text = command.param[4].getUTF8();
        char* end = nullptr;
        long const value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || end == nullptr || *end != '\0')
            return;
        std::lock_guard lock(m_stateLock);
        if ((value != 0) != static_cast<bool>(m_messageSource)) {
            if (value != 0)
                m_messageSource = std::make_shared<dvr::MessageSource>(*this);
            else
                m_messageSource.reset();
        }
    }
}

bool dvrDevice_httpServer::requireAuthentication() const
{
    return getSettingSet()->getI(dvr::US("requireauth")) != 0 && !dvr::directory().users().empty();
}

int dvrDevice_httpServer::port() const
{
    std::lock_guard lock(m_stateLock);
    return m_accepters.empty() ? -1 : m_accepters.front()->port();
}

std::size_t dvrDevice_httpServer::openConnectionCount() const
{
    std::lock_guard lock(m_stateLock);
    std::size_t count = 0;
    for (auto const& accepter : m_accepters)
        count += accepter->openTaskCount();
    return count;
}

bool dvrDevice_httpServer::firstAccepterIsHttps() const
{
    std::lock_guard lock(m_stateLock);
    return !m_accepters.empty() && m_accepters.front()->https();
}

void dvrDevice_httpServer::setBindHost(dvr::UString const& host)
{
    std::lock_guard lock(m_stateLock);
    m_bindHost = host;
}

void dvrDevice_httpServer::setTlsCredentialsFile(std::string const& path)
{
    std::lock_guard lock(m_stateLock);
    m_credentialsFile = path;
}

std::vector<dvr::ServedAddress> dvrDevice_httpServer::servedAddresses() const
{
    std::lock_guard lock(m_stateLock);
    dvr::UString const host = m_bindHost.empty() ? dvr::US("127.0.0.1") : m_bindHost;
    std::vector<dvr::ServedAddress> served;
    for (auto const& accepter : m_accepters) {
        if (accepter->port() < 0)
            continue;
        dvr::UString const scheme = accepter->https() ? dvr::US("https://") : dvr::US("http://");
        served.push_back(
            {accepter->https() ? dvr::US("HTTPS") : dvr::US("web"),
             scheme + host + dvr::US(":") + dvr::UString::fromUTF8(std::to_string(accepter->port())) + dvr::US("/"),
             m_bindHost.empty()});
    }
    return served;
}

dvr::UString dvrDevice_httpServer::url(dvr::UString const& host) const
{
    // The scheme follows the first accepter, so that an address handed out for an HTTPS-only server
    // is one a client can use.
    dvr::UString const scheme = firstAccepterIsHttps() ? dvr::US("https://") : dvr::US("http://");
    return scheme + host + dvr::US(":") + dvr::UString::fromUTF8(std::to_string(port()));
}

dvr::UString dvrDevice_httpServer::deviceServiceXaddr(dvr::UString const& host) const
{
    return url(host) + dvr::US("/onvif/device_service");
}

dvr::UString dvrDevice_httpServer::mediaServiceXaddr(dvr::UString const& host) const
{
    return url(host) + dvr::US("/onvif/media_service");
}

dvr::UString dvrDevice_httpServer::ptzServiceXaddr(dvr::UString const& host) const
{
    return url(host) + dvr::US("/onvif/ptz_service");
}

dvr::UString dvrDevice_httpServer::eventServiceXaddr(dvr::UString const& host) const
{
    return url(host) + dvr::US("/onvif/event_service");
}

dvr::UString dvrDevice_httpServer::pullPointServiceUrl(dvr::UString const& host) const
{
    return url(host) + dvr::US("/onvif/pull_point");
}

dvr::UString dvrDevice_httpServer::snapshotUrl(dvrCamera const* camera, dvr::UString const& host) const
{
    return url(host) + dvr::US("/camera/?id=") + (camera != nullptr ? camera->getName() : dvr::UString());
}

void dvrDevice_httpServer::adoptPage(std::unique_ptr<dvr::WebPageSession> page, std::string const& login)
{
    std::lock_guard lock(m_pageLock);
    if (page->viewId() > 0 && !login.empty())
        m_viewLogins[page.get()] = login;
    if (page->viewId() > 0)
        addWebView(page.get());
    else if (page->isSettingsPage())
        addWebSettings(page.get());
    m_pages.push_back(std::move(page));
}

void dvrDevice_httpServer::adoptLoginPage(std::unique_ptr<dvr::WebPageSession> page, std::string const& host)
{
    std::lock_guard lock(m_pageLock);
    // Cutting only asks: the pages finish on their own threads and the next reap ends them.
    for (dvr::WebPageSession* const closing : m_loginPages.add(page.get(), host, dvrSteadyClock::nowMs()))
        closing->cut();
    m_pages.push_back(std::move(page));
}

void dvrDevice_httpServer::addWebView(dvr::WebPageSession* view)
{
    std::lock_guard lock(m_pageLock);
    m_webViews.push_back(view);
}

void dvrDevice_httpServer::addWebSettings(dvr::WebPageSession* page)
{
    std::lock_guard lock(m_pageLock);
    m_webSettings.push_back(page);
}

void dvrDevice_httpServer::sendCertificateWarnings(bool changed, dvr::UString const& fingerprint,
                                                   dvr::UString const& deviceName, dvr::UString const& address)
{
    std::lock_guard lock(m_pageLock);
    for (std::vector<dvr::WebPageSession*> const* registry : {&m_webViews, &m_webSettings})
        for (dvr::WebPageSession* page : *registry)
            page->open(new KCertificateWarningDialog(changed ? KCertificateWarningDialog::Changed
                                                             : KCertificateWarningDialog::Unknown,
                                                     fingerprint, deviceName, address));
}

dvr::WebPageSession* dvrDevice_httpServer::getWebView(int id) const
{
    std::lock_guard lock(m_pageLock);
    for (dvr::WebPageSession* view : m_webViews)
        if (view->viewId() == id)
            return view;
    return nullptr;
}

void dvrDevice_httpServer::reapPages(bool all)
{
    std::vector<std::unique_ptr<dvr::WebPageSession>> ended;
    {
        std::lock_guard lock(m_pageLock);
        for (dvr::WebPageSession* const overdue : m_loginPages.takeOverdue(dvrSteadyClock::nowMs()))
            overdue->cut();
        for (auto page = m_pages.begin(); page != m_pages.end();) {
            if (!all && !(*page)->finished()) {
                ++page;
                continue;
            }
            dvr::WebPageSession* const gone = page->get();
            std::erase_if(m_webViews, [gone](dvr::WebPageSession* view) { return view == gone; });
            std::erase_if(m_webSettings, [gone](dvr::WebPageSession* settings) { return settings == gone; });
            m_viewLogins.erase(gone);
            m_loginPages.remove(gone);
            ended.push_back(std::move(*page));
            page = m_pages.erase(page);
        }
    }
    // Ended outside the lock: ending waits for the page's thread, which may ask the registries.
    for (std::unique_ptr<dvr::WebPageSession> const& page : ended)
        page->end();
    ended.clear();
}

std::size_t dvrDevice_httpServer::pageCount() const
{
    std::lock_guard lock(m_pageLock);
    return m_pages.size();
}

std::size_t dvrDevice_httpServer::viewPagesOf(std::string const& login) const
{
    std::lock_guard lock(m_pageLock);
    return static_cast<std::size_t>(std::count_if(m_viewLogins.begin(), m_viewLogins.end(),
                                                  [&login](auto const& entry) { return entry.second == login; }));
}

bool dvrDevice_httpServer::roomForViewPage(std::string const& login) const
{
    return viewPagesOf(login) < dvr::WebSocketLimits::maxViewPagesPerLogin;
}

std::size_t dvrDevice_httpServer::loginPageCount() const
{
    std::lock_guard lock(m_pageLock);
    return m_loginPages.size();
}

void dvrDevice_httpServer::keepCacheFile(dvr::UString const& name)
{
    std::lock_guard lock(m_cacheLock);
    ++m_cacheFiles[name];
}

void dvrDevice_httpServer::releaseCacheFile(dvr::UString const& name)
{
    std::lock_guard lock(m_cacheLock);
    auto const kept = m_cacheFiles.find(name);
    // A release without a use kept (a second release, a name never kept) deletes nothing.
    if (kept == m_cacheFiles.end())
        return;
    if (--kept->second > 0)
        return;
    m_cacheFiles.erase(kept);
    m_clips.erase(name);
    if (boost::optional<dvr::UString> const path = tryGetPathWithParams(dvrPathWithParams::CacheFile, 1, name))
        wxRemoveFile(path->getWX());
}

void dvrDevice_httpServer::addClip(dvr::UString const& name, ClipOwnership ownership)
{
    std::lock_guard lock(m_cacheLock);
    ++m_cacheFiles[name];
    m_clips[name] = std::move(ownership);
}

std::optional<dvrDevice_httpServer::ClipOwnership> dvrDevice_httpServer::clipOwnership(dvr::UString const& name) const
{
    std::lock_guard lock(m_cacheLock);
    auto const found = m_clips.find(name);
    if (found == m_clips.end())
        return std::nullopt;
    return found->second;
}

bool dvrDevice_httpServer::receiveMessage(dvr::UString const& text) const
{
    std::shared_ptr<dvr::MessageSource> source;
    {
        std::lock_guard lock(m_stateLock);
        source = m_messageSource;
    }
    if (!source)
        return false;
    source->receive(text);
    return true;
}

bool dvrDevice_httpServer::messageSourceEnabled() const
{
    std::lock_guard lock(m_stateLock);
    return static_cast<bool>(m_messageSource);
}

std::map<dvr::UString, dvr::UString> dvrDevice_httpServer::webminCookies() const
{
    return m_administration->cookies();
}

void dvrDevice_httpServer::setAdministrationToolPort(int port)
{
    std::lock_guard lock(m_stateLock);
    m_administrationPort = port;
}

int dvrDevice_httpServer::administrationToolPort() const
{
    std::lock_guard lock(m_stateLock);
    return m_administrationPort;
}

bool dvrDevice_httpServer::isRepurposed() const
{
    std::lock_guard lock(m_stateLock);
    return static_cast<bool>(m_repurposedMode);
}

void dvrDevice_httpServer::repurposeAs(dvrSharedObject<dvrRepurposedHTTPServerMode> const& mode)
{
    dvrSharedObject<dvrRepurposedHTTPServerMode> previous;
    std::lock_guard lock(m_stateLock);
    previous = m_repurposedMode;
    m_repurposedMode = mode;
}

bool dvrDevice_httpServer::handleRepurposedRequest(http::HttpRequest const* request, dvrHTTPConnectionTask* task)
{
    dvrSharedObject<dvrRepurposedHTTPServerMode> mode;
    {
        std::lock_guard lock(m_stateLock);
        mode = m_repurposedMode;
    }
    return mode && mode->handleRepurposedRequest(request, task);
}
