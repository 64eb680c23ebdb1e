// Tests of the LAN search task: it runs the installed search with itself as abort checker, keeps
// what the search found and refreshes the configured links that match a found serial number, holding
// back address changes until they are confirmed; without a search service it tells the assertion
// handler and finds nothing.
#include "network/server_search_task.h"

#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <optional>
#include <string>

using dvr::UString;

namespace {

// A recorder link as the search finds it and as the configuration holds it; counts the "set"
// commands it receives. Without a serial number it stands for a device that has none (an I/O unit).
class Link : public dvrObject {
public:
    Link(char const* name, char const* host, int port, std::optional<int> serial = std::nullopt) : dvrObject(nullptr)
    {
        dvrSettingSet& set = *getSettingSet();
        set.setType(dvr::US("client"));
        set.addHidden(dvr::US("name"), DVR_VALUE_STRING);
        set.addHidden(dvr::US("host"), DVR_VALUE_STRING);
        set.addHidden(dvr::US("port"), DVR_VALUE_INT);
        set.setSn(dvr::US("name"), UString::fromUTF8(name));
        set.setSn(dvr::US("host"), UString::fromUTF8(host));
        set.setIn(dvr::US("port"), port);
        if (serial) {
            set.addHidden(dvr::US("sernr"), DVR_VALUE_INT);
            set.setIn(dvr::US("sernr"), *serial);
        }
    }

    dvr::UString getType() const override { return dvr::US("client"); }

    void handleCommand(dvrCommand const& command) override
    {
        ++commands;
        dvrObject::handleCommand(command);
    }

    std::string setting(char const* name) const { return getSettingSet()->getS(UString::fromUTF8(name)).getUTF8(); }
    int port() const { return getSettingSet()->getI(dvr::US("port")); }

    std::atomic<int> commands = 0;
};

dvrSharedObject<Link> makeLink(char const* name, char const* host, int port, std::optional<int> serial)
{
    return dvrSharedObject<Link>(new Link(name, host, port, serial));
}

// Finds the given recorders over the given configuration and notes what it was asked with.
class FakeSearch : public dvr::ServerSearch {
public:
    void search(FoundList* found, dvrAbortChecker* abortChecker, std::string const& broadcastAddress) override
    {
        address = broadcastAddress;
        abortSeen = abortChecker->checkForAbort();
        found->insert(found->end(), answers.begin(), answers.end());
    }

    FoundList configuredDevices() override { return configured; }

    FoundList answers;
    FoundList configured;
    std::string address;
    bool abortSeen = false;
};

struct SearchFixture {
    FakeSearch search;
    dvr::ScopedService<dvr::ServerSearch> const installed{&search};
    objects_fixture::WithoutCore const withoutCore;
};

} // namespace

SUITE(ServerSearchTask)
{
    TEST(RunsTheInstalledSearchAndOffersItsFinds)
    {
        {
            dvr::testing::ExpectAsserts const asserts;
            dvrServerSearchTask uninstalled("");
            uninstalled.execute();
            CHECK(uninstalled.getFoundDevices().empty());
            REQUIRE CHECK_EQUAL(1u, asserts.count());
            CHECK(asserts.asserts()[0].find("LAN search for recorders") != std::string::npos);
        }

        SearchFixture fixture;
        fixture.search.answers = {makeLink("a", "10.0.0.1", 1, 1), makeLink("b", "10.0.0.2", 2, 2)};
        dvrServerSearchTask task("192.168.1.255");
        task.execute();
        CHECK_EQUAL("192.168.1.255", fixture.search.address);
        CHECK(!fixture.search.abortSeen);
        CHECK_EQUAL(2u, task.getFoundDevices().size());

        dvrServerSearchTask aborted("");
        aborted.abort();
        aborted.execute();
        CHECK(fixture.search.abortSeen);
    }

    // A found recorder with the link's serial number renames it and moves its port at once; a new
    // numeric IPv4 address waits for confirmation, and a host given by name or as IPv6 stays.
    TEST(RefreshesTheMatchingLinkAndHoldsAddressChangesForConfirmation)
    {
        struct Case {
            char const* name;
            char const* configuredHost;
            char const* foundHost;
            bool changeOffered;
        } const cases[] = {
            {"new IPv4 address", "10.0.0.5", "10.0.0.9", true},
            {"host name", "nvr.example", "10.0.0.9", false},
            {"IPv6 address", "fe80::1", "10.0.0.9", false},
            {"same address", "10.0.0.9", "10.0.0.9", false},
        };
        for (Case const& c : cases) {
            SearchFixture fixture;
            auto const link = makeLink("old name", c.configuredHost, 7000, 42);
            fixture.search.configured = {link};
            fixture.search.answers = {makeLink("Lobby", c.foundHost, 7001, 42)};
            dvrServerSearchTask task("");
            task.execute();

            CHECK_CASE_EQUAL(c.name, "Lobby", link->setting("name"));
            CHECK_CASE_EQUAL(c.name, 7001, link->port());
            CHECK_CASE_EQUAL(c.name, c.configuredHost, link->setting("host"));
            REQUIRE CHECK_CASE_EQUAL(c.name, c.changeOffered ? 1u : 0u, task.getAddressChanges().size());
            CHECK_CASE_EQUAL(c.name, c.changeOffered ? 1 : 0, task.confirmAddressChanges());
            CHECK_CASE_EQUAL(c.name, c.changeOffered ? c.foundHost : c.configuredHost, link->setting("host"));
            CHECK_CASE(c.name, task.getAddressChanges().empty());
        }
    }

    TEST(ConfirmingDoesNotOverwriteAHostChangedSinceTheSearch)
    {
        SearchFixture fixture;
        auto const link = makeLink("nvr", "10.0.0.5", 7000, 42);
        fixture.search.configured = {link};
        fixture.search.answers = {makeLink("nvr", "10.0.0.9", 7000, 42)};
        dvrServerSearchTask task("");
        task.execute();
        link->getSettingSet()->setS(dvr::US("host"), dvr::US("10.0.0.7"));
        CHECK_EQUAL(0, task.confirmAddressChanges());
        CHECK_EQUAL("10.0.0.7", link->setting("host"));
    }

    // Only the first link with the serial number is touched; an equal link gets no "set" command; a
    // device without a serial number never matches, not even a recorder reporting serial number 0; an
    // unmatched recorder is still offered, and only the matched one counts as configured.
    TEST(TouchesOnlyTheFirstLinkWithTheSerialNumber)
    {
        SearchFixture fixture;
        auto const first = makeLink("same", "10.0.0.5", 7000, 42);
        auto const second = makeLink("second", "10.0.0.6", 7100, 42);
        auto const ioUnit = makeLink("io", "10.0.0.8", 502, std::nullopt);
        fixture.search.configured = {ioUnit, first, second};
        fixture.search.answers = {makeLink("same", "10.0.0.5", 7000, 42), makeLink("zero", "10.0.0.1", 1, 0),
                                  makeLink("stranger", "10.0.0.2", 2, 77)};
        int const firstCommands = first->commands;
        int const ioCommands = ioUnit->commands;

        dvrServerSearchTask task("");
        task.execute();
        CHECK_EQUAL(3u, task.getFoundDevices().size());
        CHECK_EQUAL(firstCommands, first->commands.load());
        CHECK_EQUAL("second", second->setting("name"));
        CHECK_EQUAL(7100, second->port());
        CHECK_EQUAL(ioCommands, ioUnit->commands.load());
        CHECK_EQUAL("io", ioUnit->setting("name"));
        CHECK(task.getAddressChanges().empty());
        dvrServerSearchTask::FoundList const found = task.getFoundDevices();
        CHECK(task.isConfigured(found[0].operator->()));
        CHECK(!task.isConfigured(found[1].operator->()) && !task.isConfigured(found[2].operator->()));
        CHECK(!task.isConfigured(first.operator->()));
    }

    TEST(AnAbortedSearchChangesNoLink)
    {
        SearchFixture fixture;
        auto const link = makeLink("old", "10.0.0.5", 7000, 42);
        fixture.search.configured = {link};
        fixture.search.answers = {makeLink("new", "10.0.0.9", 7001, 42)};
        dvrServerSearchTask task("");
        task.abort();
        task.execute();
        CHECK_EQUAL(1u, task.getFoundDevices().size());
        CHECK_EQUAL("old", link->setting("name"));
        CHECK_EQUAL(7000, link->port());
        CHECK(task.getAddressChanges().empty());
        CHECK(!task.isConfigured(task.getFoundDevices()[0].operator->()));
    }
}
