// The server's registry of page sessions: view and settings pages are listed, the certificate
// warning opens on each of them and on no other page, and a login's view pages are bounded.
#include "web/server/device_http_server.h"
#include "web/server/tests/web_server_fixture.h"
#include "web/server/web_page_session.h"
#include "web/websocket_limits.h"
#include "window/window.h"

#include <UnitTest++/UnitTest++.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using webserver_fixture::ServerFixture;

namespace {

// A session that keeps the titles of the windows opened on it.
class RecordingSession final : public dvr::WebPageSession {
public:
    RecordingSession(int viewId, bool settings) : m_viewId(viewId), m_settings(settings) {}

    bool start() override { return true; }
    bool finished() const override { return over.load(); }
    void end() override {}
    void cut() override {}
    int viewId() const override { return m_viewId; }
    bool isSettingsPage() const override { return m_settings; }
    void open(Window* window) override
    {
        std::unique_ptr<Window> const owned(window);
        std::lock_guard lock(m_lock);
        m_opened.push_back(window->id().getUTF8() + ": " + window->title().getUTF8());
    }

    std::atomic<bool> over{false};

    std::vector<std::string> opened()
    {
        std::lock_guard lock(m_lock);
        return m_opened;
    }

private:
    int const m_viewId;
    bool const m_settings;
    std::mutex m_lock;
    std::vector<std::string> m_opened;
};

} // namespace

SUITE(PageRegistry)
{
    TEST_FIXTURE(ServerFixture, CertificateWarningsOpenOnTheViewAndSettingsPages)
    {
        auto view = std::make_unique<RecordingSession>(7, false);
        auto settings = std::make_unique<RecordingSession>(0, true);
        auto other = std::make_unique<RecordingSession>(0, false);
        RecordingSession* const viewPage = view.get();
        RecordingSession* const settingsPage = settings.get();
        RecordingSession* const otherPage = other.get();
        server.adoptPage(std::move(view));
        server.adoptPage(std::move(settings));
        server.adoptPage(std::move(other));
        CHECK(server.getWebView(7) == viewPage);

        server.sendCertificateWarnings(true, dvr::US("ab12"), dvr::US("linkA"), dvr::US("10.0.0.5:60554"));
        server.sendCertificateWarnings(false, dvr::US("ab12"), dvr::US("linkA"), dvr::US("10.0.0.5:60554"));
        std::vector<std::string> const expected{"certwarningdialog: Certificate has changed!",
                                                "certwarningdialog: Unknown certificate"};
        CHECK(viewPage->opened() == expected);
        CHECK(settingsPage->opened() == expected);
        CHECK(otherPage->opened().empty());
    }

    TEST_FIXTURE(ServerFixture, ALoginHoldsABoundedNumberOfViewPages)
    {
        std::size_t const bound = dvr::WebSocketLimits::maxViewPagesPerLogin;
        std::vector<RecordingSession*> pages;
        for (std::size_t page = 0; page < bound; ++page) {
            CHECK(server.roomForViewPage("user:alice"));
            auto session = std::make_unique<RecordingSession>(static_cast<int>(100 + page), false);
            pages.push_back(session.get());
            server.adoptPage(std::move(session), "user:alice");
        }
        CHECK_EQUAL(bound, server.viewPagesOf("user:alice"));
        CHECK(!server.roomForViewPage("user:alice"));
        // Other logins, and pages that count against none, are not held back by alice's.
        CHECK(server.roomForViewPage("user:bob"));
        server.adoptPage(std::make_unique<RecordingSession>(7, false));
        CHECK_EQUAL(bound, server.viewPagesOf("user:alice"));
        // A page that ended makes room once it is reaped.
        pages.front()->over = true;
        CHECK(!server.roomForViewPage("user:alice"));
        server.reapPages(false);
        CHECK_EQUAL(bound - 1, server.viewPagesOf("user:alice"));
        CHECK(server.roomForViewPage("user:alice"));
    }
}
