// Tests of the LAN search task: it runs the installed search with itself as abort checker and keeps
// what the search found; without one it tells the assertion handler and finds nothing.
#include "network/server_search_task.h"

#include "testing/assert_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

class FoundObject : public dvrObject {
public:
    FoundObject() : dvrObject(nullptr) {}
    dvr::UString getType() const override { return dvr::US("client"); }
};

// Finds two recorders and notes what it was asked with.
class FakeSearch : public dvr::ServerSearch {
public:
    void search(FoundList* found, dvrAbortChecker* abortChecker, std::string const& broadcastAddress) override
    {
        address = broadcastAddress;
        abortSeen = abortChecker->checkForAbort();
        found->push_back(dvrSharedObject<dvrObject>(new FoundObject));
        found->push_back(dvrSharedObject<dvrObject>(new FoundObject));
    }

    std::string address;
    bool abortSeen = false;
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

        FakeSearch search;
        dvr::ScopedService<dvr::ServerSearch> const installed(&search);
        dvrServerSearchTask task("192.168.1.255");
        task.execute();
        CHECK_EQUAL("192.168.1.255", search.address);
        CHECK(!search.abortSeen);
        CHECK_EQUAL(2u, task.getFoundDevices().size());

        dvrServerSearchTask aborted("");
        aborted.abort();
        aborted.execute();
        CHECK(search.abortSeen);
    }
}
