// RecordingSpace: one storage folder of the recording store, with its reservation in whole pages.
#pragma once

#include "store/spaces/data_size.h"
#include "store/spaces/problem_container.h"
#include "text/ustring.h"

#include <cstdint>
#include <memory>
#include <optional>

class FSOperations;
class RecordingSpaceContainer;

// One folder in which the recording store keeps its page files ("vlx%04d.tt", 512 MiB each) and, in
// the database space, the index database "index.db". Its id is one letter "a" to "z" (the partition
// letter of the store) for spaces built from the settings. The space measures its folder, works out
// the largest reservation it could hold (free disk space plus what its page files take, less the
// expected index database on the database space), keeps its reservation in whole pages, creates and
// deletes its folder, creates the index database and diagnoses its own problems.
//
// Held through dvrSharedObject handles by its container, which must outlive it; it observes the
// container (DVR_NOTIFY_CHANGED, CHILD_ADDED, CHILD_REMOVED) so that a database space reserving the
// maximum follows what the other spaces reserve. Sizes are bytes. One thread at a time; no locks.
class RecordingSpace : public ProblemContainer {
public:
    // The size of one page file: 512 MiB.
    static constexpr std::int64_t pageBytes = std::int64_t{1} << 29;

    // The reservation is rounded toward zero to whole pages; null probes mean the real file system.
    RecordingSpace(RecordingSpaceContainer* container, dvr::UString id, bool isDatabaseDir, dvr::UString path,
                   DataSize const& reserved, FSOperations* fs);
    ~RecordingSpace() override;

    // pages whole pages, in 64-bit arithmetic.
    static DataSize pagesSize(int pages);
    // How many whole pages size holds, truncated toward zero.
    static int toPages(DataSize const& size);
    // The capture folder of an id under the capture root, "/var/lib/<product>/capture/<id>" by
    // default; empty when the id is not one path component (empty, ".", "..", "/" or a zero byte).
    static dvr::UString path(dvr::UString const& id);
    // Whether the index database of that id's capture folder exists on the real file system.
    static bool databaseExists(dvr::UString const& id);
    // Replaces the mount table that partition reads ("/proc/mounts"); returns the previous one. For
    // tests; the main thread, before spaces are used.
    static dvr::UString setMountTable(dvr::UString const& file);
    // One step of resolving a symbolic link: an absolute target replaces current; a relative one
    // replaces what follows the last "/" of current ("/" + target when current has none).
    static dvr::UString dereferenceStep(dvr::UString const& current, dvr::UString const& target);

    dvr::UString id() const { return m_id; }
    dvr::UString getSpaceID() const { return m_id; }
    dvr::UString path() const { return m_path; }
    bool isDatabaseDir() const { return m_isDatabaseDir; }
    void setDatabaseDir(bool isDatabaseDir) { m_isDatabaseDir = isDatabaseDir; }
    // Whether the folder exists, by the probes.
    bool exists() const;

    DataSize spaceReserved() const { return m_reserved; }
    DataSize getReservedSpace() const { return m_reserved; }
    bool isMaxReserved() const { return m_maxReserved; }
    bool isNothingReserved() const { return m_reserved == DataSize(); }
    // Page files found by the last spaceUsed; 0 before any.
    int getNumOfPageFiles() const { return m_pageFiles.value_or(0); }

    // The index database file in the capture folder of the id.
    dvr::UString databasePath() const;
    // Whether databasePath exists, by the probes.
    bool databaseExists() const;

    // Creates the parent folder (one level, result ignored) and the folder; true when it exists after.
    bool createDirectory();
    // Removes every plain file of the capture folder of the id, then the folder; sub-folders and
    // their folder stay. Failures are ignored.
    void deleteDirectory();

    // Bytes taken by the page files ("vlx????*.tt") of the capture folder of the id; counts them and
    // notes the highest page number. A folder that cannot be listed gives 0 and keeps the last counts.
    DataSize spaceUsed() const;
    // The highest page number of a fresh measurement times the page size (0 without page files).
    DataSize spacePotentiallyUsed() const;
    // The largest reservation the space could hold: free disk space plus spaceUsed; on the database
    // space less the estimated database sizes (never below 0). 0 when the folder does not exist.
    DataSize maxAvailableForRecordings() const;
    // Reserves size, clamped to 0 and maxAvailableForRecordings, in whole pages; no longer follows the
    // maximum. Rebuilds the problems and notifies DVR_NOTIFY_CHANGED on every call.
    void reserveSpace(DataSize const& size);
    // Reserves maxAvailableForRecordings in whole pages and follows it from now on; rebuilds the
    // problems and notifies only when something changed.
    void reserveMax();

    // The device of the mounted file system holding the folder (the longest mount point that prefixes
    // the folder after its links are resolved, never "rootfs"); "" when the folder does not exist,
    // the mount table cannot be read or nothing matches.
    dvr::UString partition() const;

    // Creates the index database with its initial schema unless it exists; marks the space as the
    // database location on success. A failed schema leaves the empty file behind.
    bool createDatabase();

    void updateProblems() override;
    // A database space that reserves the maximum reserves it again on any change of the container.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

private:
    static DataSize wholePages(DataSize const& size);

    RecordingSpaceContainer* m_container;
    dvr::UString m_id;
    bool m_isDatabaseDir = false;
    dvr::UString m_path;
    DataSize m_reserved;
    bool m_maxReserved = false;
    mutable std::optional<int> m_pageFiles;
    mutable std::optional<int> m_highestPage;
    std::unique_ptr<FSOperations> m_fs;
};
