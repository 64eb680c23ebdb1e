// RecordingSpaceContainer: the configured set of recording spaces, read from and written to the
// settings and applied to the recording store.
#pragma once

#include "runtime/shared_object.h"
#include "store/spaces/data_size.h"
#include "store/spaces/problem.h"
#include "store/spaces/problem_container.h"
#include "store/spaces/solution.h"
#include "store/spaces/recording_space.h"
#include "text/ustring.h"

#include <optional>
#include <vector>

class dvrSettingSet;
struct dvrFileSystemPointer;

// The recording spaces of the settings ("recordingspaceid%d", "recordingspacesize%d" in whole
// gigabytes with -1 for all that is available, "recordingspaceisdb%d"), always sorted by id. The
// storage pages add, remove and resize spaces on a container of their own and apply it: the settings
// are rewritten, folders of removed spaces deleted, stray files removed from the capture folders, the
// index database created and the recording store laid out anew over the spaces.
//
// The container diagnoses the problems of the whole set and supplies the database size estimates
// that limit what the database space may reserve. Notifies (no data) DVR_NOTIFY_CHANGED on any
// change of a reservation or a problem list, DVR_NOTIFY_CHILD_ADDED and CHILD_REMOVED after a space
// was added or removed and DVR_NOTIFY_MASTER_CHANGED after applyToSettings.
//
// The caller owns it; its spaces point back to it, so it must outlive every handle to them. One
// thread at a time; no locks.
class RecordingSpaceContainer : public ProblemContainer {
public:
    using Space = dvrSharedObject<RecordingSpace>;

    // An empty set without settings: applyToSettings then writes no settings and isModified compares
    // with an empty set.
    explicit RecordingSpaceContainer(dvrSettingSet* settings = nullptr);
    ~RecordingSpaceContainer() override;

    // The spaces of the settings, read for n = 0, 1, ... up to the first empty id. An id whose first
    // character is not "a" to "z" is skipped; a longer id gives a space named by its first letter.
    static RecordingSpaceContainer* fromSettings(dvrSettingSet& settings);

    std::size_t size() const { return m_spaces.size(); }
    bool empty() const { return m_spaces.empty(); }
    // The space at position; std::out_of_range when position is not below size().
    Space at(std::size_t position) const { return m_spaces.at(position); }
    // The first space with that id; an empty handle when none has it.
    Space recordingSpace(dvr::UString const& id) const;

    // Adds a space made elsewhere, keeping the set sorted; rebuilds the problems.
    void add(Space const& space);
    // Makes a space in path (empty: the capture folder of id), lets it fix what it may (a missing
    // folder is created), reserves reserved when given and adds it. The id leaves the deletion list.
    // An id that is not one path component, or a path holding ".." or a control character, is
    // refused: nothing changes and the handle is empty.
    Space add(dvr::UString const& id, dvr::UString const& path, bool isDatabaseDir,
              std::optional<DataSize> const& reserved = std::nullopt);
    // Removes the space at position; one whose folder exists goes to the deletion list, whose folders
    // the next applyToSettings deletes. False when position is out of range.
    bool removeAt(std::size_t position);
    // Removes the first space with that id; false when none has it.
    bool remove(dvr::UString const& id);

    DataSize spaceUsed() const;
    DataSize spaceReserved() const;
    // Used bytes as a percentage of the reserved bytes (may exceed 100); 0 when nothing is reserved.
    double percentUsed() const;

    // 5 % of size, truncated toward zero.
    static DataSize estimatedDatabaseSize(DataSize const& size);
    // 5 % of what the spaces other than space reserve.
    DataSize estimatedDatabaseSize(RecordingSpace const* space) const;
    // The bytes of the "*.db" files beside the core's recording database; 0 without one.
    DataSize currentDatabaseSize() const;
    // The first database space whose folder exists, else the first space whose folder exists, else
    // the first space; empty for an empty set.
    Space suggestedDatabaseLocation() const;
    // Ids a new space may take: those on the deletion list, then the letters with no space and no
    // capture folder.
    std::vector<dvr::UString> availableSpaces() const;
    // Letters with a capture folder on disk and no space in the set.
    std::vector<dvr::UString> existingCaptureDirsNotInSettings() const;

    // The write position of a store laid out over the spaces (partition 0, page 0, offset 0; one
    // table entry per space with its letter and whole pages); none when no space reserves anything
    // or holds the database.
    std::optional<dvrFileSystemPointer> toFileSystemPointer() const;

    // Writes the set to the settings and applies it (see the class comment). A space whose
    // reservation its disk cannot hold (free bytes plus its page files) is named in the log and in
    // the system error "recordingspace_<id>", which the next apply resolves once it fits.
    void applyToSettings();
    // Whether the set differs from what the settings hold now.
    bool isModified() const;

    void updateProblems() override;
    // Every space's automatic fixes, then the container's own.
    void fixAllAutoFixable();
    // Passes the flag on; a DVR_NOTIFY_CHANGED of one of the spaces is passed on a second time.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

    // Whether the deletion list holds a space with that id.
    bool isSetToBeDeleted(dvr::UString const& id) const;

private:
    static void reportShortfall(RecordingSpace const& space);
    void removeNonRecordingFiles(dvr::UString const& id) const;

    dvrSettingSet* m_settings;
    std::vector<Space> m_spaces;
    std::vector<Space> m_deleted;
};
