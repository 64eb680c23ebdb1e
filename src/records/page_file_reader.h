// dvrPageFileReader: the one reader of frame records out of a page file, which judges each record by
// the store's rule (dvrStoredRecord::plausible).
#pragma once

#include "records/stored_record.h"

#include <array>
#include <cstdint>
#include <string>

// Reads the records of one page file at a time, opened read-only (a read never makes or changes a
// page file) and kept open until another file is opened or the reader goes, so that the reads of one
// request or scan that stay in one page cost no further open. A record's headers come with one pread
// of their 252 bytes, its payload with one more into the caller's memory, which also brings the 252
// bytes behind the record along: the headers of the next record, which a walk through a chain or a
// request for the frames that follow asks for next, then cost no read of their own. No length is
// trusted beyond the rule's cap (a payload of at most dvrImageHeader::MAX_LENGTH bytes) or beyond the
// file's end.
//
// Made, used and dropped by one thread. A page file may grow while it is open (the writer appends to
// the current page): the file's size is looked up again before a record is taken for cut short.
class dvrPageFileReader {
public:
    // How a read at an offset went.
    enum class Outcome {
        Record,    // a record by the rule (for a payload read: the payload read too)
        NoRecord,  // header bytes are there, but they are no record by the rule
        CutShort,  // the file ends before the headers or the payload do
        ReadError, // no file is open or the system refused the read
    };

    // A record's headers as read at an offset.
    struct Headers {
        Outcome outcome = Outcome::ReadError;
        std::uint64_t offset = 0;
        // The headers as stored: the 220-byte image header and the 32-byte extended header.
        std::array<unsigned char, dvrStoredRecord::headerBytes> bytes{};
        // What the headers say; meaningful when outcome is Record.
        dvrStoredRecord record;

        bool isRecord() const { return outcome == Outcome::Record; }
        // Whether the record is followed by another of its group (NEXT_FRAME_FOLLOWS).
        bool chainGoesOn() const { return (record.head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) != 0; }
        // The offset behind the record.
        std::uint64_t end() const { return offset + record.size; }
    };

    // Where and how a walk through a chain of records ended.
    struct ChainEnd {
        // Record when the chain ended with a record without NEXT_FRAME_FOLLOWS, when the visitor
        // stopped or when the walk took its most records; otherwise why no record was at offset.
        Outcome outcome = Outcome::Record;
        std::uint64_t offset = 0;
    };

    dvrPageFileReader() = default;
    // Opens path (see open).
    explicit dvrPageFileReader(std::string const& path);
    ~dvrPageFileReader();
    dvrPageFileReader(dvrPageFileReader const&) = delete;
    dvrPageFileReader& operator=(dvrPageFileReader const&) = delete;

    // Opens the page file for reading only, never making it, and closes the one open before; a path
    // that is already open stays open as it is. False when it cannot be opened: nothing is open then
    // and openError tells the system's reason (errno).
    bool open(std::string const& path);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The path of the open file, or of the file that failed to open.
    std::string const& path() const { return m_path; }
    int openError() const { return m_openError; }
    // The system's reason (errno) of the latest read that ended in ReadError.
    int readError() const { return m_readError; }
    // The file's size in bytes as last looked up (at open, and again when a record seemed to reach
    // beyond it); 0 while nothing is open.
    std::uint64_t size() const { return m_size; }
    // Looks the open file's size up now (a writer may be adding to it) and remembers it; 0 while
    // nothing is open.
    std::uint64_t currentSize();

    // Reads the headers at offset with one pread and judges them by the rule, for a record that may
    // end anywhere: a record that reaches beyond the file's end still comes as Record, so that the
    // caller can look at its headers first (readPayload and holdsWhole tell it is cut short). When the
    // latest payload read ended at offset and brought the bytes behind it, they are judged instead
    // without a read; bytes that are no record by the rule there are read again (a writer may have
    // added the record since).
    Headers readHeaders(std::uint64_t offset) const;
    // Whether the whole record of the headers lies inside the file; the file's size is looked up again
    // before the answer is no.
    bool holdsWhole(Headers const& headers);
    // Reads the payload (headers.record.head.length bytes) of a record whose headers readHeaders
    // gave into destination with one read, which keeps the 252 bytes behind the record for the next
    // readHeaders where the file holds them. Record when every byte came; CutShort without reading
    // when the record reaches beyond the file's end, and when fewer bytes came; ReadError when the
    // system refused the read; the headers' own outcome when it was not Record. The destination may
    // hold some bytes of a read that did not succeed.
    Outcome readPayload(Headers const& headers, unsigned char* destination);
    // Reads a whole record (headers and payload) whose size an earlier read of its headers gave, with
    // one pread of size bytes into destination, and judges its headers by the rule: Record when they
    // are a record of exactly that size; NoRecord when they are none, or one of another size (the page
    // was written again since), and without reading when size is no record's size; CutShort without
    // reading when the file ends before offset + size, and when fewer bytes came; ReadError when the
    // system refused the read. The destination may hold bytes of a read that did not succeed.
    Outcome readKnownRecord(std::uint64_t offset, std::uint64_t size, unsigned char* destination);

    // Walks the chain of records from offset: reads each record's headers and hands them to visit
    // (bool(Headers const&)), then goes on to the next record while the record carries
    // NEXT_FRAME_FOLLOWS and visit returned true, at most maxRecords records. The end says where the
    // walk stopped: at a place that held no readable record (its outcome), or with Record at the
    // last record visited. The visitor may read the payload (readPayload) and report damage itself.
    template <typename Visit> ChainEnd walkChain(std::uint64_t offset, std::uint32_t maxRecords, Visit&& visit)
    {
        for (std::uint32_t count = 0; count < maxRecords; ++count) {
            Headers const headers = readHeaders(offset);
            if (!headers.isRecord())
                return {headers.outcome, offset};
            if (!visit(headers) || !headers.chainGoesOn())
                return {Outcome::Record, offset};
            offset = headers.end();
        }
        return {Outcome::Record, offset};
    }

private:
    // Reads all size bytes at offset: Record when they all came, CutShort when the file ended first,
    // ReadError when the system refused.
    Outcome readAll(unsigned char* destination, std::uint64_t size, std::uint64_t offset) const;

    // Reads the payload of headers into destination and the bytes behind it into m_ahead, in one
    // system call where the file holds them all; the outcome as readAll's for the payload.
    Outcome readPayloadAndAhead(Headers const& headers, unsigned char* destination);

    std::string m_path;
    int m_fd = -1;
    int m_openError = 0;
    mutable int m_readError = 0;
    std::uint64_t m_size = 0;
    // The bytes behind the record of the latest payload read, and their offset (none: UINT64_MAX).
    mutable std::array<unsigned char, dvrStoredRecord::headerBytes> m_ahead{};
    mutable std::uint64_t m_aheadOffset = UINT64_MAX;
};
