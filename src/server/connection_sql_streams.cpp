// The SQL result streams of a recorder protocol connection, written in "response" frames.
#include "server/connection_sql_streams.h"

#include "database/db_sql.h"
#include "network/network.h"
#include "protocol/response_frame.h"
#include "server/connection_socket.h"
#include "server/server_sql.h"
#include "tools/abort_checker.h"

#include <algorithm>
#include <vector>

namespace {

// After the first batch of a stream, a running statement's further rows go out at most this often.
constexpr std::int64_t batchPauseMs = 100;

} // namespace

dvrConnectionSqlStreams::dvrConnectionSqlStreams() = default;

dvrConnectionSqlStreams::~dvrConnectionSqlStreams() = default;

void dvrConnectionSqlStreams::add(dvrSharedObject<dvrDB_sql> const& database,
                                  dvrSharedObject<dvrServerQuery> const& query, std::uint32_t id)
{
    std::lock_guard lock(sqlLock);
    sqlList.push_back(dvrSqlRequest{query, dvrWeakSharedObject<dvrDB_sql>(database), id});
}

bool dvrConnectionSqlStreams::any()
{
    std::lock_guard lock(sqlLock);
    return !sqlList.empty();
}

void dvrConnectionSqlStreams::interrupt(std::optional<std::uint32_t> id)
{
    std::lock_guard lock(sqlLock);
    for (dvrSqlRequest const& entry : sqlList) {
        if (id && entry.id != *id)
            continue;
        if (entry.query)
            entry.query->cancel();
        if (dvrSharedObject<dvrDB_sql> const database = entry.database.get())
            database->interrupt();
    }
}

std::size_t dvrConnectionSqlStreams::send(std::string& buffer, dvrAbortChecker* abortChecker,
                                          dvrConnectionSocket& socket)
{
    dvrSharedObject<dvrNetwork> const network = socket.get();
    if (!network || !network->isSocketGood())
        return 0;
    // The pass works on a copy of the list, so no write to a slow client holds sqlLock: "delrequest"
    // and the connection's end must reach a running statement at once. Entries are removed only here.
    std::vector<dvrSqlRequest> entries;
    {
        std::lock_guard lock(sqlLock);
        entries.assign(sqlList.begin(), sqlList.end());
    }
    std::vector<dvrServerQuery const*> ended;
    std::size_t written = 0;
    for (dvrSqlRequest const& entry : entries) {
        if (abortChecker != nullptr && abortChecker->checkForAbort())
            break;
        dvrServerQuery* const query = entry.query.operator->();
        if (query == nullptr) {
            ended.push_back(nullptr);
            continue;
        }
        std::int64_t const now = dvr::serverNowMs();
        // Pacing counts from the last frame written: a sender that looks often must not hold the
        // rows back until the statement ends.
        if (!query->isFinished() && query->flushedOnce && now - query->lastVisit <= batchPauseMs)
            continue;
        dvrServerQuery::Batch const batch = query->takeBatch(buffer);
        std::string frame;
        if (!buffer.empty()) {
            frame = std::to_string(batch.firstRow) + " " + std::to_string(batch.rowCount) + " " +
                    std::to_string(batch.columnCount) + "\r\n";
        } else if (batch.finished) {
            if (query->getErrorCode() == dvrDBOperation::DB_OK)
                frame = "done";
            else
                frame = "error " + std::to_string(static_cast<int>(query->getErrorCode())) + " " +
                        query->getErrorText().getUTF8();
            // Ended whether or not the frame gets out: a failed write loses it with the connection.
            ended.push_back(query);
        } else {
            continue;
        }
        std::string const header = dvr::protocol::responseHeader(entry.id, frame.size() + buffer.size());
        {
            auto const sending = socket.holdSending();
            if (abortChecker != nullptr && abortChecker->checkForAbort())
                break;
            socket.touchActivity();
            if (network->sendText(header, abortChecker) <= 0 || network->sendText(frame, abortChecker) <= 0 ||
                (!buffer.empty() &&
                 network->sendData(buffer.data(), static_cast<unsigned>(buffer.size()), abortChecker) <= 0))
                break;
        }
        written += header.size() + frame.size() + buffer.size();
        query->flushedOnce = true;
        query->lastVisit = dvr::serverNowMs();
    }
    if (!ended.empty()) {
        std::lock_guard lock(sqlLock);
        sqlList.remove_if([&ended](dvrSqlRequest const& entry) {
            return std::find(ended.begin(), ended.end(), entry.query.operator->()) != ended.end();
        });
    }
    return written;
}
