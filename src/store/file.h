// dvrFile: handles for positioned reads and writes of page files, sharing one descriptor per path.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <cstdint>
#include <utility>
#include <vector>

class dvrOpenFile;

// A handle on one page file. Handles are cheap: the writer takes a new one for each group of frames,
// the protocol server keeps copies for transfers. Every path has at most one open descriptor in the
// process, held by a dvrOpenFile record in the process-wide open-file table and shared by all handles
// of that path; reads, writes and size queries on the descriptor are serialised by the record's lock.
//
// A record opened with keepOpen stays open while any handle holds it and for up to 30 s after its last
// handle went away (until the first sweep after that), so that the writer goes on using the same
// descriptor from group to group; one opened without keepOpen closes at the first sweep after its
// last handle went away. Sweeps run after every attach (Create) and when closeFiles is called.
//
// Offsets and sizes are unsigned 32-bit bytes: page files are 512 MiB. The times of the sweep come
// from the replaceable clock.
//
// Threads: any thread may create handles; one handle (its position and last error) belongs to the
// thread that uses it. A copy takes another handle on the same record.
class dvrFile {
public:
    // An offset standing for the handle's current position.
    static constexpr std::uint32_t CurrentPosition = 0xFFFFFFFF;
    // How long (s) an unused keepOpen record stays open.
    static constexpr std::int32_t KeepOpenSeconds = 30;

    dvrFile() = default;
    dvrFile(dvr::UString const& path, bool keepOpen);
    dvrFile(dvrFile const& other);
    dvrFile& operator=(dvrFile const& other);
    // Stamps the record's last use with the current time, then lets go of it.
    virtual ~dvrFile();

    // Attaches the handle to the record of path, opening the file (created with mode 0644 when
    // missing) when no record exists; an existing record is used as it is, whatever keepOpen says
    // now. A file that cannot be opened logs an error and leaves the handle not open; the next
    // Create of that path tries again. Sweeps the table afterwards.
    void Create(dvr::UString const& path, bool keepOpen);

    // True when the handle has an open record.
    virtual bool ok() const;
    // Sets the position to offset; false when the handle is not open. Only SEEK_SET is meaningful:
    // every caller positions from the start of the file.
    virtual bool seek(std::uint32_t offset);
    virtual std::uint32_t tell() const { return m_position; }

    // Reads up to size bytes at offset (CurrentPosition: at the handle's position) and advances the
    // position by the bytes read. Returns their number: fewer than size only at the end of the file
    // (after at most 1000 read calls), 0 for a size of 0; -1 when the handle is not open or a read
    // call failed, with the position unchanged and the system's text in getLastError.
    virtual std::int32_t read(void* buffer, std::uint32_t size, std::uint32_t offset = CurrentPosition);
    // Writes all size bytes at offset (CurrentPosition: at the handle's position) and advances the
    // position by size. A short write is continued until the bytes are whole; when a call fails (a
    // full disk, an I/O error) the result is -1 and the position stays, so bytes that were only partly
    // written are never counted as written. -1 also when the handle is not open.
    virtual std::int32_t write(void const* data, std::uint32_t size, std::uint32_t offset = CurrentPosition);
    // Writes the pieces one after the other from offset on, as write does with one buffer, in as few
    // system calls as the system allows (the writer's records, headers and payload blocks, in one).
    // Returns their total size, or -1 as write does.
    std::int32_t writePieces(std::vector<std::pair<void const*, std::uint32_t>> const& pieces, std::uint32_t offset);

    // Flushes the file's written data to the disk (fdatasync); false when the handle is not open or
    // the flush failed, with the system's text in getLastError.
    bool sync();
    // Asks the system to start writing size bytes from offset on to the disk and returns without
    // waiting for them. Only a head start for a later sync, which alone makes the data durable; a
    // failure is ignored.
    void startWriteBack(std::uint32_t offset, std::uint32_t size);
    // Cuts the file to size bytes when it is longer; true when it is no longer (also when nothing was
    // cut), false when the handle is not open or the call failed, with the system's text in
    // getLastError.
    bool truncate(std::uint32_t size);
    // The size of the open file (its low 32 bits); 0 when the handle is not open or the query fails.
    std::uint32_t getFileSize();
    // The size of the named file; 0 when it cannot be queried.
    static std::uint32_t getFileSize(dvr::UString const& path);

    // The system's error text after the last read or write call (the text for "no error" after a
    // successful one).
    dvr::UString getLastError() const { return m_lastError; }
    // The system's error number after the last read, write or flush (0 after a successful one).
    int getLastErrorCode() const { return m_lastErrorCode; }
    dvr::UString const& getPath() const { return m_path; }

    // Closes the records that only the table holds, except keepOpen records used within the last 30 s.
    static void closeFiles();
    // The number of open descriptors in the table (the statistic "Files open (dvrOpenFile)").
    static std::int64_t openFileCount();

private:
    void setLastError(int code);

    dvr::UString m_lastError;
    int m_lastErrorCode = 0;
    dvr::UString m_path;
    dvrSharedObject<dvrOpenFile> m_openFile;
    std::uint32_t m_position = 0;
};
