// dvrRecordSource: where recordings are read from (the local store, a folder's index, a remote
// recorder), as a small value type with a text form that identifies it.
#pragma once

#include "text/ustring.h"

#include <set>

class dvrCameraID;
class dvrFrameCache;
template <typename T> class dvrSharedObject;

// A source of recordings: a location and its parameters. Both empty: the local recording store; an
// empty location with a folder path as parameters: the recordings of that folder's index (an opened
// backup); a location naming another recorder: that recorder's recordings.
//
// Two sources are the same source when their text forms are equal; ordering and comparison use the
// text form, so sources work as keys of ordered maps. The text form is the location, and, when the
// parameters are not empty, "|" and the parameters; a "|" or "\" inside the location is preceded by
// "\", so no two different pairs share one text form.
//
// A plain value: copy it freely; each thread uses its own copies.
class dvrRecordSource {
public:
    // The local recording store.
    dvrRecordSource() = default;
    dvrRecordSource(dvr::UString location, dvr::UString parameters);

    dvr::UString const& getLocation() const { return m_location; }
    dvr::UString const& getParameters() const { return m_parameters; }
    // The text form (cached).
    dvr::UString const& toString() const { return m_text; }

    // True for the local recording store (both texts empty).
    bool isLocal() const { return m_location.empty() && m_parameters.empty(); }

    // Fills streams with every media source id (video and audio) that has rows in the source's index.
    // FIXME: the recording index fills it in; until then no source has rows and the set is left as it
    // was.
    void queryStreams(std::set<dvrCameraID>& streams) const;

    // Sets cache to the source's current frame-index cache (dvr::RecordFrameCaches): for the local
    // store its published cache, for a remote recorder's client device that device's cache of the
    // recorder's frames. The cache is emptied when there is none: no store, the calling login lacks
    // the right to recordings, or nobody keeps one for the source.
    void getFrameCache(dvrSharedObject<dvrFrameCache const>& cache) const;

    bool operator<(dvrRecordSource const& other) const;
    bool operator==(dvrRecordSource const& other) const;
    bool operator!=(dvrRecordSource const& other) const { return !(*this == other); }

private:
    dvr::UString m_location;
    dvr::UString m_parameters;
    dvr::UString m_text;
};
