// KDatabaseListModel: the SELECT text, running it at once or on the model's own thread, and turning
// its rows into model rows.
#include "models/database_list_model.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "models/database_model_event.h"

#include <boost/optional.hpp>
#include <wx/log.h>
#include <wx/thread.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace {

// Whole seconds since 1970 as the C library's strtoll reads them (leading blanks and a sign, up to
// the first other character); empty without a digit or beyond the range.
std::optional<std::int64_t> leadingSeconds(std::string const& text)
{
    char const* const begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long const seconds = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE)
        return std::nullopt;
    return seconds;
}

// The whole text as a decimal 64-bit integer; empty when anything else is in it or it is out of range.
std::optional<std::int64_t> wholeInteger(std::string const& text)
{
    std::int64_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

dvr::UString KDatabaseListModel::selectQuery() const
{
    dvr::UString const table = tableName();
    dvr::UString text = dvr::US("SELECT ");
    text << table << ".* FROM " << table;
    for (KJoin const& join : m_joins) {
        KRelation const relation = join.relation();
        text << (join.type() != KJoin::Inner ? dvr::US(" LEFT JOIN ") : dvr::US(" INNER JOIN ")) << relation.table() << " ON " << table
             << "." << columnName(join.column()) << " = " << relation.table() << "." << relation.column();
    }
    bool first = true;
    for (KDatabaseListFilter const* const filter : m_filters) {
        if (filter == nullptr || !filter->isValid())
            continue;
        text << (first ? dvr::US(" WHERE (") : dvr::US(" AND ")) << filter->toString();
        first = false;
    }
    if (!first)
        text << ")";
    if (m_groupBy != -1)
        text << " GROUP BY " << table << "." << columnName(m_groupBy);
    if (m_sortColumn != -1) {
        text << " ORDER BY " << table << "." << columnName(m_sortColumn);
        if (m_sortOrder == Descending)
            text << " DESC";
    }
    if (m_limit != -1)
        text += dvr::UString::format(dvr::US(" LIMIT %d"), m_limit);
    return text;
}

void KDatabaseListModel::select(AdditionalValues* additionalValues)
{
    if (m_database == nullptr || !(canRemoveRows() && canSetData() && canInsertRows()))
        return;
    dvr::UString text = selectQuery();
    if (m_asynchronous) {
        {
            std::lock_guard const lock(m_mutex);
            m_pendingQuery = std::move(text);
        }
        m_wake.notify_one();
        return;
    }
    dvrDBCustomQuery query(text);
    m_database->executeQuery(query);
    processQueryResult(query.getRows(), additionalValues);
}

std::optional<KVariant> KDatabaseListModel::convertValue(dvrDBRow const& row, dvr::UString const& column, int type)
{
    if (!row.has(column))
        return std::nullopt;
    boost::optional<dvr::UString> const value = row.find(column);
    std::string const text = value ? value->getUTF8() : std::string();
    switch (type) {
    case KVariant::Integer:
        return KVariant(atoi(value ? *value : dvr::UString()));
    case KVariant::Text:
        return KVariant(value ? *value : dvr::UString());
    case KVariant::DateTime: {
        // NULL, an empty text or one without a number leaves the cell unset.
        std::optional<std::int64_t> const seconds = leadingSeconds(text);
        if (!seconds)
            return std::nullopt;
        if (*seconds == -1)
            return KVariant(wxDateTime());
        constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;
        if (*seconds > limit || *seconds < -limit)
            return std::nullopt;
        return KVariant(wxDateTime(wxLongLong(*seconds * 1000)));
    }
    case KVariant::LongLong: {
        std::optional<std::int64_t> const number = wholeInteger(text);
        if (!number)
            return std::nullopt;
        return KVariant(wxLongLong(*number));
    }
    default:
        return std::nullopt;
    }
}

void KDatabaseListModel::processQueryResult(std::vector<dvrDBRow> const& result, AdditionalValues* additionalValues)
{
    // The whole content is replaced: rows are not compared, so no row-level events come from a query.
    aboutToReset();
    int const oldRows = rowCount(KModelIndex());
    if (oldRows > 0)
        removeRows(0, oldRows);
    if (!result.empty()) {
        int const columns = columnCount();
        int const first = rowCount(KModelIndex());
        insertRows(first, static_cast<int>(result.size()));
        bool const wanted = wantsAdditionalDatabaseColumnData();
        for (std::size_t r = 0; r < result.size(); ++r) {
            int const row = first + static_cast<int>(r);
            for (int c = 0; c < columns; ++c)
                if (std::optional<KVariant> const value = convertValue(result[r], columnName(c), columnTypeHint(c)))
                    setData(row, c, *value);
            if (additionalValues == nullptr && !wanted)
                continue;
            std::map<int, KVariant> values;
            for (auto const& [number, column] : m_additionalColumns) {
                std::optional<KVariant> const value = convertValue(result[r], column.name(), column.type());
                if (!value)
                    continue;
                if (wanted)
                    onAdditionalDatabaseColumnData(row, number, *value);
                if (additionalValues != nullptr)
                    values.emplace(number, *value);
            }
            if (additionalValues != nullptr)
                additionalValues->push_back(std::move(values));
        }
    }
    resetModel();
}

void KDatabaseListModel::setAsynchronousMode(bool on)
{
    if (!wxThread::IsMain())
        return;
    if (m_asynchronous)
        Unbind(dvrEVT_DATABASE_LIST_MODEL_QUERY_FINISHED, &KDatabaseListModel::onQueryFinished, this);
    m_asynchronous = on;
    if (!on)
        return;
    Bind(dvrEVT_DATABASE_LIST_MODEL_QUERY_FINISHED, &KDatabaseListModel::onQueryFinished, this);
    if (!m_thread.joinable())
        startQueryThread();
}

void KDatabaseListModel::startQueryThread()
{
    try {
        m_thread = std::thread([this] {
            try {
                Entry();
            } catch (std::exception const& error) {
                wxLogError("The query thread of a list model stopped: %s", error.what());
            }
        });
    } catch (std::system_error const& error) {
        // The mode stays on; selects then wait for a thread that never comes.
        wxLogError("Cannot start the query thread of the list model over %s: %s", tableName().getWX(), error.what());
    }
}

void KDatabaseListModel::stopQueryThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard const lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void KDatabaseListModel::Entry()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopRequested || !m_pendingQuery.empty(); });
        if (m_stopRequested)
            return;
        dvrDBCustomQuery query(std::exchange(m_pendingQuery, dvr::UString()));
        lock.unlock();
        if (m_database != nullptr)
            m_database->executeQuery(query);
        lock.lock();
        // A newer request waits: this result is stale, and the next pass runs the newer text.
        if (!m_pendingQuery.empty() || m_stopRequested)
            continue;
        m_result = query.getRows();
        lock.unlock();
        QueueEvent(new KDatabaseModelEvent(dvrEVT_DATABASE_LIST_MODEL_QUERY_FINISHED, this));
        lock.lock();
    }
}

void KDatabaseListModel::onQueryFinished(wxEvent& event)
{
    wxASSERT(wxThread::IsMain());
    event.Skip(); // other listeners of the model hear it too
    // The rows are taken out under the lock and rebuilt without it, so that a listener of the row
    // events may select again. An event whose result an earlier event already took does nothing.
    std::optional<std::vector<dvrDBRow>> result;
    {
        std::lock_guard const lock(m_mutex);
        result.swap(m_result);
    }
    if (result)
        processQueryResult(*result, nullptr);
}
