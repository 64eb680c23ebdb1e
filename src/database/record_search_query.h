// The queries that search the recording index: frames (Datum), recorded seconds and seeks
// (TimeLookup), and the frames back to the last keyframe.
#pragma once

#include "database/db_query.h"
#include "database/record_search.h"

#include <cstdint>
#include <deque>
#include <vector>

class dvrCameraID;

// One Datum row: one recorded frame. A fresh record is all zero but motion_mask, which is -1.
struct dvrDatum {
    std::int32_t id = 0;
    std::int64_t time_ms = 0;
    std::int32_t bytes = 0;
    std::int32_t flags = 0;
    std::int32_t conditions = 0;
    char codec[8] = {};
    std::int64_t camera = 0;
    char phys_partition[3] = {};
    std::int32_t phys_fn = 0;
    std::int32_t phys_offset = 0;
    std::int64_t motion_mask = -1;
};

// The statement of a search, built from segments (select, where, group, order, limit) that the
// derived queries supply. The text is rebuilt on every getQueryText, so a caller may change the limit,
// offset or time window between runs. Rows are appended to the result lists; a caller that runs a
// query again empties its list first. All values written are numbers. One thread at a time.
class dvrDBRecordSearchQuery : public dvrDBQuery {
public:
    dvrDBRecordSearchQuery(dvrRecordSearch const& search, bool useMilliseconds, TemporalDirection direction);

    dvr::UString getQueryText() const override { return generateQuery(); }
    dvr::UString generateQuery() const;

    // The WHERE clause of a search with its "WHERE ": time terms (in ms or s; the end rounded up to
    // whole seconds) and, unless allCameras, one term per camera (with its motion mask for an active
    // area; a camera whose active area has mask 0 adds nothing). "WHERE 0" when no camera term
    // remains ("WHERE 1" inverted), empty with allCameras and no time bounds. Inverted, camera and
    // motion terms are negated and the time terms kept.
    static dvr::UString getWhereSegment(dvrRecordSearch const& search, bool useMilliseconds, bool invert,
                                        bool allCameras);

    std::uint32_t m_limit = 0;  // rows at most; 0: no limit
    std::uint32_t m_offset = 0; // rows skipped; only with a limit
    bool m_allCameras = false;  // no camera or motion terms

protected:
    virtual void appendSelectFromSegment(std::string& query) const = 0;
    virtual void appendWhereSegment(std::string& query) const;
    virtual void appendGroupBySegment(std::string&) const {}
    virtual void appendOrderSegment(std::string& query) const;
    virtual void appendLimitSegment(std::string& query) const;

    dvrRecordSearch m_search;
    bool m_useMilliseconds;
    TemporalDirection m_direction;
};

// The recorded seconds of one time-lookup level, in result order.
class dvrDBTimeQuery : public dvrDBRecordSearchQuery {
public:
    dvrDBTimeQuery(dvrRecordSearch const& search, long level, TemporalDirection direction, bool flag = true);

    // Appends the first column's number; rows without one (NULL, not a number) are skipped.
    int rowCallback(unsigned count, char const* const* names, char const* const* values) override;

    std::vector<std::int32_t> m_times;

protected:
    void appendSelectFromSegment(std::string& query) const override;
    void appendWhereSegment(std::string& query) const override;
    void appendGroupBySegment(std::string& query) const override;

    std::int32_t m_level;
    bool m_flag;
};

// The first recorded second at or after the search's start (FORWARD: min) or the last before its
// end (BACKWARD: max) at one level; one NULL row, and so no entry, when there is none.
class dvrDBSeekNextQuery : public dvrDBTimeQuery {
public:
    dvrDBSeekNextQuery(dvrRecordSearch const& search, long level, TemporalDirection direction);
    explicit dvrDBSeekNextQuery(dvrDBTimeQuery const& query);

protected:
    void appendSelectFromSegment(std::string& query) const override;
    void appendGroupBySegment(std::string&) const override {}
};

// The Datum rows of a search, always in ascending time order (a backward query puts each row in
// front).
class dvrDBDatumQuery : public dvrDBRecordSearchQuery {
public:
    dvrDBDatumQuery(dvrRecordSearch const& search, TemporalDirection direction, bool flag = true);

    // Known columns by name (NULL and unknown columns skipped); texts without a number give 0.
    int rowCallback(unsigned count, char const* const* names, char const* const* values) override;

    std::deque<dvrDatum> m_data;

protected:
    void appendSelectFromSegment(std::string& query) const override;

    bool m_flag;
};

// The Datum rows of one camera from its last keyframe before `to`, but never before `from`, up to
// `to`; nothing when no keyframe precedes `to`.
class dvrDBKeyframeQuery : public dvrDBDatumQuery {
public:
    dvrDBKeyframeQuery(dvrCameraID const& camera, dvrTime const& from, dvrTime const& to);

protected:
    void appendWhereSegment(std::string& query) const override;
};
