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

// Where recordings live: the object name of the client device that reaches another recorder (empty
// for this recorder) and the folder of a recording store that is not the recorder's own (empty for
// the own store). Three kinds: both empty, the recorder's own store; an empty device with a folder,
// the store in that folder (a backup: its "index.db" and one sub-folder of page files per partition
// letter); a device, the store of the recorder behind that client device (the folder then takes part
// in the text form only).
//
// The text form is the device followed by ":" when the device is not empty, then the folder followed
// by "/index.db": "/index.db" for the own store, "/backup/index.db" for a folder, "N:/index.db" for
// the recorder behind device N. Two sources are the same source when their text forms are equal;
// ordering and comparison use the text form's bytes, so sources work as keys of ordered maps.
//
// A plain value: copy it freely; each thread uses its own copies.
class dvrRecordSource {
public:
    // The recorder's own store.
    dvrRecordSource() = default;
    dvrRecordSource(dvr::UString device, dvr::UString path);

    dvr::UString const& getDeviceName() const { return m_device; }
    dvr::UString const& getPath() const { return m_path; }
    // The older names of the two fields, kept for their callers.
    dvr::UString const& getLocation() const { return m_device; }
    dvr::UString const& getParameters() const { return m_path; }
    // The text form (computed when the source is made or assigned).
    dvr::UString const& toString() const { return m_text; }

    // True when the recordings are on this machine (no device): the own store or a folder's.
    bool isLocal() const { return m_device.empty(); }
    // True for the recorder's own store (no device, no folder).
    bool isOwnStore() const { return m_device.empty() && m_path.empty(); }

    // The name of page file number fileNumber of a partition: under the own store's capture folder
    // for an empty path, else under the path (path/letter/vlxNNNN.tt, the number at least four digits,
    // zero-padded). The device plays no part.
    dvr::UString getFileName(char partition, std::uint32_t fileNumber) const;

    // Adds to streams every stream (video and audio ids) that has frame rows in the source's index
    // database (dvr::RecordIndexes, which opens it); nothing when it cannot be opened.
    void queryStreams(std::set<dvrCameraID>& streams) const;
    // Adds to cameras the video id (track 0) of every camera with a stream in the source's index: a
    // camera's video and audio give one entry.
    void queryCameras(std::set<dvrCameraID>& cameras) const;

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
            std::uint32_t recordLength = 0;
            dvrImageHeader header;
            dvrExtendedImageHeader extendedHeader;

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
        bool* ok = nullptr;
        bool* read = nullptr;
        bool* covered = nullptr;
        // The capture time (ms since 1970) the index row that named the place gives, when known: a
        // local first record of another time is not the row's record.
        std::optional<std::int64_t> timeMs;
    };
    // The most records one reader takes from a chain, and the most payload bytes one call appends:
    // a damaged chain flag or a wrong offset must not make the read run through a whole page file.
    static constexpr std::uint32_t MaxFramesPerReader = 4096;
    static constexpr std::uint32_t MaxBytesPerCall = 64 * 1024 * 1024;
    // How long (ms of steady time) a remote read waits for the reply to one request while the link
    // stays connected and still works on it: a peer that goes silent must not hold a reader forever.
    static constexpr std::int32_t RemoteReplyTimeoutMs = 60000;

    // For each reader, in order: reads its chain of records into the end of the buffer, lists them
    // and marks the reader ok when at least one record was kept. A record whose header is not
    // readable (dvr::isReadableRecord) or that is cut short ends that reader's chain; so does one the
    // calling login may not see: older than its two-person authorisation period
    // (dvr::FrameReadingServices::getPermittedSeconds) or of a camera it may not see
    // (dvr::FrameReadingServices::hasCamRights). The records before stay. Each of a reader's list and
    // flags may be null. True for an empty list of readers.
    // A local reader's place comes from an index row (or, for the records behind the first, from the
    // NEXT_FRAME_FOLLOWS flag before it), so finding no record there by the store's rule
    // (dvrStoredRecord::plausible), one cut short, one beyond the readable limits, or a first record
    // whose capture time is not the reader's timeMs, is damage under the index: the chain ends there,
    // and one warning naming the page file and offset is logged, once per page file in the process
    // (dvr::reportDamagedRecord).
    //
    // The own store's page files lie in the default capture folders, a folder source's under its
    // folder (getFileName): each reader is marked read once its page file was looked for. A page
    // file that cannot be opened, and a partition that is no letter (it would name another folder),
    // log an error, mark the reader not ok and make the result false; the other readers are read
    // all the same. The abort checker (may be null) stops before the next reader; one that reports
    // an abort after a page file was opened marks that reader neither read nor ok.
    //
    // Another recorder's recordings are fetched over its link, one "readframes" request per reader,
    // waited for in turn: a reader is marked read once its reply was examined (an empty reply, which
    // a recorder gives a login without the right to recordings, leaves it untouched). A reader whose
    // offset an earlier reply of the same call already delivered is marked covered instead and costs
    // no request; one whose partition is no letter, and one whose reply is longer than any chain can
    // be, are logged as errors and marked read but not ok. False at once, with this reader and
    // the ones after it untouched, when the device names no recorder link, the link is not connected,
    // refuses the request or loses it, the abort checker reports an abort while a reply is awaited,
    // or no reply came within RemoteReplyTimeoutMs (logged) while the link still worked on it.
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

    dvr::UString m_device;
    dvr::UString m_path;
    dvr::UString m_text = dvr::UString::fromASCII("/index.db");
};
