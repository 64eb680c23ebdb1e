// Tests of the LAN search task: it runs the connected search with itself as abort checker and keeps
// what the search found.
#include "network/server_search_task.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

class FoundObject : public dvrObject {
public:
    FoundObject() : dvrObject(nullptr) {}
    dvr::UString getType() const override { return dvr::US("client"); }
};

std::string s_address;
bool s_abortSeen = false;

void fakeSearch(dvrServerSearchTask::FoundList* found, dvrAbortChecker* abortChecker, std::string const& address)
{
    s_address = address;
    s_abortSeen = abortChecker->checkForAbort();
    found->push_back(dvrSharedObject<dvrObject>(new FoundObject));
    found->push_back(dvrSharedObject<dvrObject>(new FoundObject));
}

} // namespace

SUITE(ServerSearchTask)
{
    TEST(RunsTheConnectedSearchAndOffersItsFinds)
    {
        dvrServerSearchTask unconnected("");
        unconnected.execute();
        CHECK(unconnected.getFoundDevices().empty());

        dvrServerSearchTask::connectSearch(&fakeSearch);
        dvrServerSearchTask task("192.168.1.255");
        task.execute();
        CHECK_EQUAL("192.168.1.255", s_address);
        CHECK(!s_abortSeen);
        CHECK_EQUAL(2u, task.getFoundDevices().size());

        dvrServerSearchTask aborted("");
        aborted.abort();
        aborted.execute();
        CHECK(s_abortSeen);
        dvrServerSearchTask::connectSearch(nullptr);
    }
}
