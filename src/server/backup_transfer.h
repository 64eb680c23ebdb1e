// dvrBackupTransfer: the frames of one camera and time range that a peer copies from this recorder
// over the protocol, prepared from the recording index and the page files.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "tools/camera_id.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

struct dvrFileSystemPointer;

// One recorded frame of a transfer: its capture time, the size of its whole record (frame header,
// extended header and payload, in bytes), its codec's four-character code and where the record lies.
struct dvrBackupTransferUnit {
    std::int32_t seconds = 0;      // capture time, seconds since 1970-01-01 UTC
    std::int32_t milliseconds = 0; // within that second
    std::uint32_t size = 0;        // bytes of the record in the page file
    dvr::UString codec;
    dvr::UString partition; // the recording space's letter
    std::int32_t fileNumber = 0;
    std::uint32_t offset = 0; // bytes from the start of the page file
};

// A prepared transfer, shared by the connection (its current transfer) and the requests that send it
// and report on it. camera, root, total and units are filled before the transfer is shared; then
// only units change, under unitLock, as a sender takes them out; progress (bytes of units sent) may
// be advanced and read from any thread. Totals are 64-bit: a long span of a busy camera passes 4 GiB.
class dvrBackupTransfer {
public:
    // Takes the first unit out; none when every unit has been taken.
    std::optional<dvrBackupTransferUnit> takeUnit();

    dvr::UString camera; // the name of the camera whose frames these are
    dvr::UString root;   // the store folder the page files lie under (empty: the default folders)
    std::uint64_t total = 0;
    std::atomic<std::uint64_t> progress{0};
    std::mutex unitLock;
    std::deque<dvrBackupTransferUnit> units; // in the order they are to be sent; guarded by unitLock
};

namespace dvr {

// The transfer of the camera's frames captured from start to end (whole seconds since 1970, both
// included): the index rows of the range, after those from the last keyframe before start, each
// followed by the frames chained behind it in its page file; frames before the first keyframe of the
// walk, and after an unreadable or damaged record until the next keyframe, are left out.
//
// Places come from the index but are checked against spaces, the recording store's table of
// partitions (letters and page counts): a row whose partition letter or page number lies outside it
// is passed over (and the walk waits for a keyframe again), and no path is built for it; without a
// table every row is passed over. Page files live under root (empty: the default capture folders). A
// missing page file is never created.
//
// The index is opened with the rights authorizer, so its rows are read under the calling thread's
// login: a login without the recording right gets a transfer without units. An empty handle when
// the recording index cannot be opened ("DB initialization failed." logged). Runs on the calling
// thread; opens the index only for its two queries.
dvrSharedObject<dvrBackupTransfer> buildBackupTransfer(dvrCameraID const& camera, long start, long end,
                                                       std::optional<dvrFileSystemPointer> const& spaces,
                                                       dvr::UString const& root);

} // namespace dvr
