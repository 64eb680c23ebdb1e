// The statements of the record searches and the reading of their rows.
#include "database/record_search_query.h"

#include "database/parentheziser.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::int32_t keyframeFlag = 1;

dvr::UString ascii(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

std::string number(long long value)
{
    return std::to_string(value);
}

// The C library's decimal reading: leading blanks and a sign accepted, 0 without a number.
std::int64_t readInteger(char const* text)
{
    return std::strtoll(text, nullptr, 10);
}

void copyText(char* target, std::size_t size, char const* text)
{
    std::size_t const length = std::min(std::strlen(text), size - 1);
    std::memcpy(target, text, length);
    target[length] = '\0';
}

enum class DatumColumn { Id, TimeMs, Bytes, Flags, Conditions, Codec, Camera, PhysPartition, PhysFn, PhysOffset, MotionMask };
constexpr std::array<char const*, 11> datumColumns{"id",     "time_ms",        "bytes",  "flags",       "conditions", "codec",
                                                   "camera", "phys_partition", "phys_fn", "phys_offset", "motion_mask"};

void setColumn(dvrDatum& datum, DatumColumn column, char const* value)
{
    switch (column) {
    case DatumColumn::Id: datum.id = static_cast<std::int32_t>(readInteger(value)); break;
    case DatumColumn::TimeMs: datum.time_ms = readInteger(value); break;
    case DatumColumn::Bytes: datum.bytes = static_cast<std::int32_t>(readInteger(value)); break;
    case DatumColumn::Flags: datum.flags = static_cast<std::int32_t>(readInteger(value)); break;
    case DatumColumn::Conditions: datum.conditions = static_cast<std::int32_t>(readInteger(value)); break;
    case DatumColumn::Codec: copyText(datum.codec, sizeof datum.codec, value); break;
    case DatumColumn::Camera: datum.camera = readInteger(value); break;
    case DatumColumn::PhysPartition: copyText(datum.phys_partition, sizeof datum.phys_partition, value); break;
    case DatumColumn::PhysFn: datum.phys_fn = static_cast<std::int32_t>(readInteger(value)); break;
    case DatumColumn::PhysOffset: datum.phys_offset = static_cast<std::int32_t>(readInteger(value)); break;
    case DatumColumn::MotionMask: datum.motion_mask = readInteger(value); break;
    }
}

} // namespace

dvrDBRecordSearchQuery::dvrDBRecordSearchQuery(dvrRecordSearch const& search, bool useMilliseconds,
                                               TemporalDirection direction)
    : m_search(search), m_useMilliseconds(useMilliseconds), m_direction(direction)
{
}

dvr::UString dvrDBRecordSearchQuery::generateQuery() const
{
    std::string query;
    appendSelectFromSegment(query);
    appendWhereSegment(query);
    appendGroupBySegment(query);
    appendOrderSegment(query);
    appendLimitSegment(query);
    return ascii(query);
}

dvr::UString dvrDBRecordSearchQuery::getWhereSegment(dvrRecordSearch const& search, bool useMilliseconds,
                                                     bool invert, bool allCameras)
{
    dvrParentheziser root(dvr::US("AND"), false);
    dvrParentheziser times(dvr::US("AND"), false);
    if (search.begin > dvrTime(0, 0))
        times.m_children.emplace_back(ascii(useMilliseconds ? "time_ms >= " + number(search.begin.toMilliSeconds())
                                                            : "time_s >= " + number(search.begin.secs())),
                                      true);
    if (search.end < dvrTime(2147483647, 0))
        times.m_children.emplace_back(ascii(useMilliseconds ? "time_ms < " + number(search.end.toMilliSeconds())
                                                            : "time_s < " + number(search.end.ceil())),
                                      true);
    root.m_children.push_back(std::move(times));

    bool hasTerms = allCameras;
    if (!allCameras) {
        dvrParentheziser cameras(invert ? dvr::US("AND") : dvr::US("OR"), false);
        for (auto const& [camera, area] : search.getCameras()) {
            std::string const term = std::string("camera ") + (invert ? "!= " : "= ") + number(camera.toInt64());
            if (!area.areaSearch) {
                cameras.m_children.emplace_back(ascii(term), true);
                hasTerms = true;
            } else if (area.searchArea != 0) {
                dvrParentheziser motion(invert ? dvr::US("OR") : dvr::US("AND"), false);
                motion.m_children.emplace_back(ascii(term), true);
                motion.m_children.emplace_back(
                    ascii("motion_mask & " + number(area.searchArea) + (invert ? " = 0" : "")), true);
                cameras.m_children.push_back(std::move(motion));
                hasTerms = true;
            }
        }
        root.m_children.push_back(std::move(cameras));
    }
    if (!hasTerms)
        return invert ? dvr::US("WHERE 1") : dvr::US("WHERE 0");
    dvr::UString const clause = root.toString();
    if (clause.empty())
        return {};
    return ascii("WHERE " + clause.getUTF8());
}

void dvrDBRecordSearchQuery::appendWhereSegment(std::string& query) const
{
    dvr::UString const where = getWhereSegment(m_search, m_useMilliseconds, false, m_allCameras);
    if (!where.empty())
        query += " " + where.getUTF8();
}

void dvrDBRecordSearchQuery::appendOrderSegment(std::string& query) const
{
    query += m_useMilliseconds ? " ORDER BY time_ms " : " ORDER BY time_s ";
    query += m_direction == FORWARD ? "ASC" : "DESC";
}

void dvrDBRecordSearchQuery::appendLimitSegment(std::string& query) const
{
    if (m_limit == 0)
        return;
    query += " LIMIT " + std::to_string(m_limit);
    if (m_offset != 0)
        query += " OFFSET " + std::to_string(m_offset);
}

dvrDBTimeQuery::dvrDBTimeQuery(dvrRecordSearch const& search, long level, TemporalDirection direction, bool flag)
    : dvrDBRecordSearchQuery(search, false, direction), m_level(static_cast<std::int32_t>(level)), m_flag(flag)
{
}

int dvrDBTimeQuery::rowCallback(unsigned count, char const* const*, char const* const* values)
{
    if (count == 0 || values[0] == nullptr)
        return 0;
    char* end = nullptr;
    long long const value = std::strtoll(values[0], &end, 10);
    if (end != values[0])
        m_times.push_back(static_cast<std::int32_t>(value));
    return 0;
}

void dvrDBTimeQuery::appendSelectFromSegment(std::string& query) const
{
    query += "SELECT time_s FROM TimeLookup";
}

void dvrDBTimeQuery::appendWhereSegment(std::string& query) const
{
    std::string const where = getWhereSegment(m_search, false, false, false).getUTF8().substr(6);
    if (where == "0") {
        query += " WHERE 0";
        return;
    }
    dvrParentheziser group(dvr::US("AND"), false);
    group.m_children.emplace_back(ascii("level = " + number(m_level)), true);
    group.m_children.emplace_back(ascii(where), true);
    query += " WHERE " + group.toString().getUTF8();
}

void dvrDBTimeQuery::appendGroupBySegment(std::string& query) const
{
    query += " GROUP BY time_s";
}

dvrDBSeekNextQuery::dvrDBSeekNextQuery(dvrRecordSearch const& search, long level, TemporalDirection direction)
    : dvrDBTimeQuery(search, level, direction, true)
{
}

dvrDBSeekNextQuery::dvrDBSeekNextQuery(dvrDBTimeQuery const& query) : dvrDBTimeQuery(query)
{
    m_times.clear();
}

void dvrDBSeekNextQuery::appendSelectFromSegment(std::string& query) const
{
    if (m_search.getCameras().empty()) {
        query += "SELECT time_s FROM TimeLookup";
        return;
    }
    query += m_direction != BACKWARD ? "SELECT min(time_s) FROM TimeLookup" : "SELECT max(time_s) FROM TimeLookup";
}

dvrDBDatumQuery::dvrDBDatumQuery(dvrRecordSearch const& search, TemporalDirection direction, bool flag)
    : dvrDBRecordSearchQuery(search, true, direction), m_flag(flag)
{
}

int dvrDBDatumQuery::rowCallback(unsigned count, char const* const* names, char const* const* values)
{
    dvrDatum datum;
    for (unsigned column = 0; column < count; ++column) {
        if (values[column] == nullptr || names[column] == nullptr)
            continue;
        // Rows of "SELECT *" come in schema order, so the first comparison usually matches.
        for (std::size_t tried = 0; tried < datumColumns.size(); ++tried) {
            std::size_t const index = (column + tried) % datumColumns.size();
            if (std::strcmp(names[column], datumColumns[index]) == 0) {
                setColumn(datum, static_cast<DatumColumn>(index), values[column]);
                break;
            }
        }
    }
    if (m_direction == FORWARD)
        m_data.push_back(datum);
    else
        m_data.push_front(datum);
    return 0;
}

void dvrDBDatumQuery::appendSelectFromSegment(std::string& query) const
{
    query += "SELECT * FROM Datum";
}

namespace {

dvrRecordSearch keyframeSearch(dvrCameraID const& camera, dvrTime const& from, dvrTime const& to)
{
    dvrRecordSearch search;
    search.begin = from;
    search.end = to;
    search.getCameras()[camera] = dvrRecordSearch::SearchArea();
    return search;
}

} // namespace

dvrDBKeyframeQuery::dvrDBKeyframeQuery(dvrCameraID const& camera, dvrTime const& from, dvrTime const& to)
    : dvrDBDatumQuery(keyframeSearch(camera, from, to), FORWARD, true)
{
}

void dvrDBKeyframeQuery::appendWhereSegment(std::string& query) const
{
    std::string const from = number(m_search.begin.toMilliSeconds());
    std::string const to = number(m_search.end.toMilliSeconds());
    std::string const camera = number(m_search.getCameras().begin()->first.toInt64());
    query += " WHERE time_ms>=(SELECT max(time_ms) FROM Datum WHERE flags&" + std::to_string(keyframeFlag) +
             " AND time_ms<" + to + " AND camera=" + camera + ") AND time_ms>=" + from + " AND time_ms<" + to +
             " AND camera=" + camera;
}
