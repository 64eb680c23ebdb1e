// dvrEntitySynchronizer_file: keeps this recorder's entity tree in the entity file "entities.conf".
#pragma once

#include "objects/entity_synchronizer_output.h"
#include "runtime/notifier.h"
#include "runtime/shared_object.h"

#include <ctime>
#include <mutex>

namespace dvr {
class Task;
}

// The entity file's side of the tree: loads the file into the tree when it is made, notes every change
// of the tree, saves the tree a short while after changes on the core's task scheduler, and once more
// when it is destroyed.
//
// The file holds, after a UTF-8 byte-order mark, the rows of the whole tree as the local serializer
// writes them ("+" for the root, then each initialised element of this recorder with its properties),
// each ended by a line feed; no header rows, no removals, no read-only marks, nothing of other
// recorders. Saving goes through the core's settings-file writer (temporary file and rename,
// checksum companion, daily backups, an unchanged file left alone); until that is connected a plain
// writer of this file does the same without backups.
//
// Made by start-up under g_entityManagerMutex held for writing, with the system flag set, right after
// the manager; destroyed before it by deleteEntityManagerWriter, without that hold; g_entityManagerWriter
// points to it meanwhile. Its tick
// (DVR_NOTIFY_REFRESH, about every 100 ms) comes from the main loop; changes arrive on any thread; the
// save runs on a worker of the scheduler under the creator's login. Times are whole seconds of the
// replaceable clock (dvrTime::now).
class dvrEntitySynchronizer_file : public dvrEntitySynchronizerOutput, public dvrNotifier {
public:
    // Watches the whole tree, loads fileName into it (a missing, unreadable or non-UTF-8 file loads
    // nothing; bad rows are skipped row by row) and registers for the tick with the daemon interface
    // when there is one. user is the login to judge the tree under; none for the system.
    dvrEntitySynchronizer_file(dvr::UString const& fileName, boost::optional<dvr::LoginState> const& user);

    // Waits for a save that is running, stops watching, and saves once more whatever changed.
    ~dvrEntitySynchronizer_file() override;

    // Writes the tree to the file now, on the calling thread; an unchanged file is left alone.
    // Failures are the writer's to report (as a system error); nothing is answered.
    void saveNow();

    // Marks the file dirty; the rows themselves are not kept.
    void sendData(char const* rows, dvr::UString const& key) override;

    // None: the file has no host.
    boost::optional<dvr::UString> getRemoteId() const override;

    // The output's handling, then on the tick (DVR_NOTIFY_REFRESH): when the tree is dirty, at least
    // two whole seconds have begun since the last save began, and no save is queued or running,
    // queues the save on the core's task scheduler. Without a scheduler nothing is queued.
    using dvrEntitySynchronizerOutput::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    std::mutex m_dirtyLock;
    bool m_dirty = false;       // guarded by m_dirtyLock
    std::time_t m_lastSave = 0; // guarded by m_dirtyLock: when the latest save began, s
    dvr::UString const m_fileName;
    dvrSharedObject<dvr::Task> m_saveTask;
};

// The entity file synchroniser of the process, beside g_entityManager and under the same mutex; null
// when there is none.
extern dvrEntitySynchronizer_file* g_entityManagerWriter;

namespace dvr {

// The plain writer of settings-kind files that stands in while the core's writer is not connected:
// leaves the file alone when its content (a leading byte-order mark dropped) equals text; otherwise
// writes the byte-order mark and text to a temporary file in the same folder, flushes it to disk and
// renames it over the file, then writes the checksum companion. A failure raises the system error
// "settingsfilefail-" and the file name (details: the file name) and leaves the old file in place;
// success resolves it. True when the file holds text afterwards.
bool writeSettingsFile(UString const& fileName, UString const& text);

// Takes g_entityManagerWriter out of reach and destroys it. The destruction waits for a save that is
// running, and a save raises and resolves system errors through the manager under its mutex, so the
// mutex is held only while the pointer is taken.
void deleteEntityManagerWriter();

} // namespace dvr
