// Reading frame records out of the page files of this recorder's own recording store, by the place a
// peer names: partition letter, page file number and byte offset.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class dvrAbortChecker;

namespace dvr {

// What a read appends: a sink that grows the caller's buffer by the given number of bytes and
// returns where they start (valid until the next call). The reader writes every byte it asks for
// before it answers them, so the sink need not clear them.
using GrowBuffer = std::function<char*(std::size_t count)>;
// Whether a record may be read, seen by its extended header bytes.
using AcceptRecord = std::function<bool(unsigned char const* extendedHeader)>;

// Reads the frame records of the running store (dvr::runningStore) for one peer request, through the
// page-file reader (dvrPageFileReader). What every read of the request would look up again is taken
// once, when the reader is made: the store's partition table and how far two-person authorisation
// lets the calling thread's login look back (measured from the reader's making). The page file of the
// latest read stays open for the next read of the same page. Made, used and dropped by one thread,
// the one whose login the reads are for; a reader is meant to live as long as one request, so a page
// file that is reused later is opened afresh.
class StoredFrameReader {
public:
    StoredFrameReader();
    ~StoredFrameReader();
    StoredFrameReader(StoredFrameReader const&) = delete;
    StoredFrameReader& operator=(StoredFrameReader const&) = delete;

    // Appends the frame record at (letter, page, offset), and the records behind it while a header
    // carries NEXT_FRAME_FOLLOWS, to the buffer through grow: each the 220-byte frame header, the
    // 32-byte extended header and the payload, as stored. Headers are checked before anything is
    // appended. The place is checked against the partition table before any path is built: a letter
    // the table lacks or a page beyond its partition reads nothing, as does every place when no
    // store runs. A record is refused (and reading stops) when its header fails the checks (not a
    // record by the store's rule, a payload of more than 10 MiB, a picture wider or higher than
    // 16383, audio of more than 32 bits or 48000 samples/s), when it is older than two-person authorisation lets
    // the login look back, when accept says no (accept sees each record's extended header bytes) or
    // when appending it would take the buffer past limit bytes in total (used is what the buffer
    // already holds). Answers the bytes of the complete records read; a record cut short by a read
    // error may have grown the buffer further, and the caller cuts it back to what is answered (one
    // that reaches beyond the end of the file is found before the buffer grows). abort is asked
    // before each record.
    //
    // The places come from the store's index rows, and the reader knows no more of a row than its
    // place: a place (or the place a NEXT_FRAME_FOLLOWS flag promises) that holds no record by the
    // store's rule (dvrStoredRecord::plausible), or a record cut short by the end of the file, is
    // damage under the index, and so is a page file that does not exist (it is never made). The read
    // stops there as for a missing record, and one warning naming the page file and offset is logged,
    // once per page file in the process (dvr::reportDamagedRecord).
    std::size_t read(char letter, std::uint32_t page, std::uint32_t offset, GrowBuffer const& grow, std::size_t used,
                     std::size_t limit, dvrAbortChecker* abort, AcceptRecord const& accept);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// One read with a reader of its own (see StoredFrameReader::read).
std::size_t readStoredFrames(char letter, std::uint32_t page, std::uint32_t offset, GrowBuffer const& grow,
                             std::size_t used, std::size_t limit, dvrAbortChecker* abort, AcceptRecord const& accept);

} // namespace dvr
