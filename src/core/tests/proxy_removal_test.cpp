// Tests of how the core lets a proxy of a remote object go when its link drops: by its handle, later,
// on the thread that handles the core's events.
#include "core/core.h"
#include "core/core_device_services.h"
#include "core/tests/services_fixture.h"
#include "link/device_client.h"
#include "link/internal_button_client.h"
#include "objects/setting_set.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/app.h>

#include <optional>

namespace {

// A core installed as g_core for one test.
struct ProxyCoreFixture : private core_fixture::CoreServicesInstalled {
    ProxyCoreFixture() : previous(g_core) { g_core = &core; }
    ~ProxyCoreFixture() { g_core = previous; }
    ProxyCoreFixture(ProxyCoreFixture const&) = delete;
    ProxyCoreFixture& operator=(ProxyCoreFixture const&) = delete;

    dvrSettingSet globals;
    core_fixture::HeapHeld<dvrCore> const heldCore{&globals, std::nullopt};
    dvrCore& core = heldCore.object();
    dvrCore* const previous;
};

} // namespace

SUITE(ProxyRemoval)
{
    TEST_FIXTURE(ProxyCoreFixture, ALostLinkTakesItsProxyOutOfTheCoresListLater)
    {
        dvrDevice_client link(nullptr, dvrDevice_client::Mode::Ordinary);
        dvrSharedObject<dvrInternalButton_client> proxy = dvrInternalButton_client::makeProxy(link, dvr::US("lobby"));
        REQUIRE CHECK(proxy);
        // A local button listed first under the same name, as a peer could arrange: a deletion by name
        // would take it instead of the proxy.
        dvrSharedObject<dvrInternalButton> const local(new dvrInternalButton);
        local->parseId(proxy->getName());
        core.add(local);
        core.add(proxy);
        CHECK_EQUAL(2u, core.getObjects()->size());

        link.connectionStateChanged.signal(dvrConnection::State::Disconnected);
        CHECK_EQUAL(2u, core.getObjects()->size());
        // What the main loop does on each pass.
        REQUIRE CHECK(wxTheApp != nullptr);
        wxTheApp->ProcessPendingEvents();
        REQUIRE CHECK_EQUAL(1u, core.getObjects()->size());
        CHECK(core.getObjects()->front() == local);
    }
}
