// Tests of the concurrency limits of a connection's runs: which request kinds count against which
// limit, how many runs of each limit class (and SQL query key) may be in progress at a time, and
// whether the end of a run tells that another was held back.
#include "server/run_limits.h"
#include "server/server_request.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<dvrServerRequest> made(std::string const& text)
{
    return std::unique_ptr<dvrServerRequest>(dvrServerRequest::create(nullptr, text));
}

TEST(EachRequestKindCountsAgainstTheLimitItsTableEntryDeclares)
{
    struct Case {
        char const* text;
        dvr::RunLimit limit;
    };
    Case const cases[] = {
        {"sql select 1", dvr::RunLimit::Sql},
        {"sql", dvr::RunLimit::Sql},
        {"sqltransaction begin", dvr::RunLimit::Sql},
        {"sqlpos select 1", dvr::RunLimit::Sql},
        {"readframes 0 0 0", dvr::RunLimit::ReadFrames},
        {"minutelist 1 0 0", dvr::RunLimit::MinuteList},
        {"getdaylist", dvr::RunLimit::None},
        {"getvideo 0", dvr::RunLimit::None},
        {"getrecording 0", dvr::RunLimit::None},
        {"listcameras", dvr::RunLimit::None},
        {"ping", dvr::RunLimit::None},
        {"login", dvr::RunLimit::None},
    };
    for (Case const& c : cases) {
        std::unique_ptr<dvrServerRequest> const request = made(c.text);
        REQUIRE CHECK_CASE(c.text, request != nullptr);
        CHECK_CASE_EQUAL(c.text, static_cast<int>(c.limit), static_cast<int>(request->runLimit()));
    }
}

TEST(EachLimitClassAdmitsItsCountOfRunsUntilOneEnds)
{
    struct Case {
        char const* text;
        int admitted;
    };
    Case const cases[] = {
        {"sql select 1", dvrServerRunLimits::maxSqlPerKey},
        {"readframes 0 0 0", dvrServerRunLimits::maxReadFrames},
        {"minutelist 1 0 0", dvrServerRunLimits::maxMinuteLists},
    };
    for (Case const& c : cases) {
        dvrServerRunLimits limits;
        std::unique_ptr<dvrServerRequest> const request = made(c.text);
        REQUIRE CHECK_CASE(c.text, request != nullptr);
        for (int i = 0; i < c.admitted; ++i)
            CHECK_CASE(c.text, limits.tryStart(*request));
        CHECK_CASE(c.text, !limits.tryStart(*request));
        // The end of a run tells that one was held back meanwhile (the loop must look again), once.
        CHECK_CASE(c.text, limits.stop(*request));
        CHECK_CASE(c.text, limits.tryStart(*request));
        CHECK_CASE(c.text, !limits.tryStart(*request));
        CHECK_CASE(c.text, limits.stop(*request));
        CHECK_CASE(c.text, !limits.stop(*request));
    }

    // The classes are counted apart, SQL runs per query key, and unlimited kinds are never held back.
    dvrServerRunLimits limits;
    std::unique_ptr<dvrServerRequest> const first = made("sql select 1");
    std::unique_ptr<dvrServerRequest> const other = made("sql select 2");
    std::unique_ptr<dvrServerRequest> const frames = made("readframes 0 0 0");
    std::unique_ptr<dvrServerRequest> const ping = made("ping");
    for (int i = 0; i < dvrServerRunLimits::maxSqlPerKey; ++i)
        CHECK(limits.tryStart(*first));
    CHECK(!limits.tryStart(*first));
    CHECK(limits.tryStart(*other));
    CHECK(limits.tryStart(*frames));
    for (int i = 0; i < 20; ++i)
        CHECK(limits.tryStart(*ping));
    // Only the key that held a run back reports it.
    CHECK(!limits.stop(*other));
    CHECK(!limits.stop(*frames));
    CHECK(!limits.stop(*ping));
    CHECK(limits.stop(*first));
}

} // namespace
