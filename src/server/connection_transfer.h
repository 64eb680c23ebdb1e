// dvrConnectionTransfer: the clip transfer that one recorder protocol connection currently serves.
#pragma once

#include "runtime/shared_object.h"

#include <mutex>

class dvrBackupTransfer;
class dvrCamera;

// Owned by the connection (dvrServerThread). The request tasks that prepare a transfer and those that
// read its units run on scheduler workers; transferLock guards only the handle, never a read of the
// recordings.
class dvrConnectionTransfer {
public:
    // Prepares a transfer of the camera's recorded frames from start to end (whole seconds since
    // 1970, both included) and makes it the current one; an empty handle, with the previous transfer
    // kept, when camera is null or the recording index cannot be opened.
    dvrSharedObject<dvrBackupTransfer> prepare(dvrCamera* camera, long start, long end);
    // The current transfer; empty before the first prepared one.
    dvrSharedObject<dvrBackupTransfer> current() const;

private:
    mutable std::mutex transferLock;
    dvrSharedObject<dvrBackupTransfer> transfer; // guarded by transferLock
};
