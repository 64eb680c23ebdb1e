// dvr::StoreFileCalls: the system calls through which the recording store writes its page files, so
// that tests can make them fail (a full disk, a folder the recorder may not open) or record them.
#pragma once

#include "runtime/service.h"

#include <sys/types.h>
#include <sys/uio.h>

namespace dvr {

// The calls that change page files: opening, positioned writes, cutting, flushes to the disk and
// removal.
// Every method answers as the system call of the same name does (a negative result with errno set on
// failure). The stand-in makes the system calls themselves; a test installs a subclass that overrides
// what it needs and leaves the rest to these. Reads are not routed here: they change nothing.
//
// Any thread may call; an installed implementation must be safe for that and must stay alive while
// a store may use it.
class StoreFileCalls {
public:
    static constexpr char serviceName[] = "recording store file calls";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // The system's calls.
    static StoreFileCalls& standIn();

    virtual int open(char const* path, int flags, mode_t mode);
    virtual int close(int descriptor);
    virtual ssize_t pwrite(int descriptor, void const* data, size_t size, off_t offset);
    virtual ssize_t pwritev(int descriptor, iovec const* vectors, int count, off_t offset);
    virtual int fdatasync(int descriptor);
    virtual int ftruncate(int descriptor, off_t length);
    virtual int unlink(char const* path);
    // Flushes a folder's entries to the disk (fsync of the folder), so that a file made in it is
    // still there after a power cut.
    virtual int syncFolder(char const* path);
    // Told by the index writer after each committed transaction on the index file at path: from
    // here on the index holds it across a power cut. The system needs nothing; a test that records
    // the store's file calls marks the moment.
    virtual void indexCommitted(char const* path);

protected:
    ~StoreFileCalls() = default;
};

} // namespace dvr
