// The day list request: the calendar of a month's recordings.
#include "server/getdaylist_request.h"

#include "database/db_sql.h"
#include "database/time_lookup.h"
#include "playback/view.h"
#include "records/record_search.h"
#include "server/day_list.h"
#include "server/server_thread.h"

#include <cstdlib>
#include <optional>
#include <utility>

namespace {

dvr::ServerRequestAdder const getDayListAdder("getdaylist", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_getdaylist(connection, text);
});

// The leading decimal number of the word; 0 without one.
int leadingNumber(std::string const& word)
{
    return static_cast<int>(std::strtol(word.c_str(), nullptr, 10));
}

} // namespace

dvrServerRequest_getdaylist::dvrServerRequest_getdaylist(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text), m_month(leadingNumber(getParam(1))), m_year(leadingNumber(getParam(2)))
{
}

void dvrServerRequest_getdaylist::process()
{
    resetReply();
    std::optional<std::pair<long, long>> const month = dvr::monthSpan(m_month, m_year);
    if (!month)
        return;
    dvrRecordSearch search;
    connection()->getView()->getRecordSearch(search, nullptr, true, std::nullopt);
    search.begin = dvrTime(static_cast<std::int32_t>(month->first), 0);
    search.end = dvrTime(static_cast<std::int32_t>(month->second), 0);

    dvrSharedObject<dvrAreaSet<long>> coverage(new dvrAreaSet<long>);
    dvrSharedObject<dvrDB_sql> const database =
        dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::US("sqlite3"), dvr::UString(), true, false, this);
    if (database)
        coverage = dvrTimeLookup(database).getTimeBuffer(3600, search, FORWARD, this);
    appendReply(dvr::dayListText(dvr::coveredDays(*coverage, m_month, m_year)));
}
