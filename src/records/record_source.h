// dvrRecordSource: where recordings are read from (the local store, a folder's index, a remote
// recorder), as a small value type with a text form that identifies it.
#pragma once

#include "text/ustring.h"
#include "tools/image_headers.h"
#include "tools/time.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

class dvrAbortChecker;
class dvrCameraID;
class dvrFrameCache;
template <typename T> class dvrDynamicBuffer;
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

    // One read of the frame records that start at one place of a page file: the record at the offset
    // and the records that follow it while each carries NEXT_FRAME_FOLLOWS. The reader's flags and
    // frame list belong to the caller; readFrames writes them.
    struct FrameReader {
        // One frame record as read: where it lies in the shared buffer, its whole length (220 +
        // extended-header size + payload) and its two headers.
        struct Frame {
            std::uint32_t position = 0;
            std::uint32_t length = 0;
            dvrImageHeader header;
            dvrExtendedImageHeader extended;

            // The capture time: the extended header's seconds and its microseconds as milliseconds.
            dvrTime captureTime() const;
            std::uint32_t payloadPosition() const
            {
                return position + std::uint32_t(dvrImageHeader::SIZE) + header.extHeaderSize;
            }
            bool isKey() const { return (header.flags & dvrImageHeader::KEY) != 0; }
        };

        char partition = 0;
        std::int32_t file = 0;
        std::uint32_t offset = 0;
        std::vector<Frame>* frames = nullptr;
        bool* valid = nullptr;
        bool* loaded = nullptr;
        bool* covered = nullptr;
        // The capture time (ms since 1970) the index row that named the place gives, when known: a
        // local first record of another time is not the row's record.
        std::optional<std::int64_t> timeMs;
    };
    // The most records one reader takes from a chain, and the most payload bytes one call appends:
    // a damaged chain flag or a wrong offset must not make the read run through a whole page file.
    static constexpr std::uint32_t MaxFramesPerReader = 4096;
    static constexpr std::uint32_t MaxBytesPerCall = 64 * 1024 * 1024;

    // For each reader, in order: reads its chain of records into the end of the buffer, lists them
    // and marks the reader valid when at least one record was kept. A record whose header is not
    // readable (dvr::isReadableRecord), one cut short and one older than the calling login may see
    // (dvr::FrameReadingServices::getPermittedSeconds) end that reader's chain; the records before
    // stay. Each of a reader's list and flags may be null. True for an empty list of readers.
    // A local reader's place comes from an index row (or, for the records behind the first, from the
    // NEXT_FRAME_FOLLOWS flag before it), so finding no record there by the store's rule
    // (dvrStoredRecord::plausible), one cut short, or a first record whose capture time is not the
    // reader's timeMs, is damage under the index: the chain ends there, and one warning naming the
    // page file and offset is logged, once per page file in the process (dvr::reportDamagedRecord).
    //
    // The local store's page files lie in the default capture folders, a folder source's under its
    // folder: each reader is marked loaded once its page file was looked for, a page file that
    // cannot be opened gives no record, and the result is true. The abort checker (may be null)
    // stops before the next reader.
    //
    // Another recorder's recordings are fetched over its link, one "readframes" request per reader,
    // waited for in turn: a reader is marked loaded once its reply was examined (an empty reply, which
    // a recorder gives a login without the right to recordings, leaves it untouched). A reader whose
    // offset an earlier reply of the same call already delivered is marked covered instead and costs
    // no request; one whose partition is no letter is marked loaded and costs none. False at once, with this reader and
    // the ones after it untouched, when the location names no recorder link, the link is not connected, refuses the
    // request or loses it, or the abort checker reports an abort while a reply is awaited; a connected link that still
    // works on the request is waited for without limit.
    bool readFrames(dvrSharedObject<dvrDynamicBuffer<unsigned char>> const& buffer,
                    std::vector<FrameReader> const& readers, dvrAbortChecker* abort) const;

    // Reads the chain of records at (partition, file, offset) behind the first position bytes of the
    // buffer: the buffer's size is set to position first (dropping what lies behind it, or growing
    // with bytes of no meaning). True when readFrames succeeded and kept a record; position is then
    // the buffer position of the first record, which for another recorder lies behind the reply's
    // length text.
    bool readFrame(dvrSharedObject<dvrDynamicBuffer<unsigned char>> const& buffer, std::uint32_t& position,
                   char partition, std::int32_t file, std::uint32_t offset, dvrAbortChecker* abort) const;

    bool operator<(dvrRecordSource const& other) const;
    bool operator==(dvrRecordSource const& other) const;
    bool operator!=(dvrRecordSource const& other) const { return !(*this == other); }

private:
    bool readLocalFrames(dvrDynamicBuffer<unsigned char>& buffer, std::vector<FrameReader> const& readers,
                         dvrAbortChecker* abort) const;
    bool readRemoteFrames(dvrDynamicBuffer<unsigned char>& buffer, std::vector<FrameReader> const& readers,
                          dvrAbortChecker* abort) const;

    dvr::UString m_location;
    dvr::UString m_parameters;
    dvr::UString m_text;
};
