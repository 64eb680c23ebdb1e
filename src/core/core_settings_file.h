// dvrCoreSettingsFile: the core's configuration written as a settings file, and the settings import
// that waits for the shut-down.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <mutex>
#include <optional>

class dvrCore;

// The settings file of one core (dvrCore), which owns it. The script is written from the core's
// object tree, the managers and the kept lines, as they are at the moment; saves run on the
// scheduler's save task, on console threads and once in the core's destruction. importLock guards the
// pending import only and is never held while anything else is done.
class dvrCoreSettingsFile {
public:
    // A settings import waiting for the core's destruction: the imported file's text and the OR of
    // the chosen categories (1 everything, 2 users and groups, 4 storages).
    struct ImportDirective {
        dvr::UString text;
        std::uint16_t parts = 0;
    };

    explicit dvrCoreSettingsFile(dvrCore& core) : core(core) {}

    // Appends the whole configuration as a script of console commands; false (nothing appended)
    // when the calling thread's login lacks "c_setup".
    bool create(dvr::UString& text, std::optional<ImportDirective> const& import) const;
    // create into an empty text, then write of it.
    bool save(dvr::UString const& file, bool makeBackup, std::optional<ImportDirective> const& import) const;
    // Stores the text as the file's content with its checksum companion (and a daily backup when
    // asked); false when the file already held the text, and false on failure.
    static bool write(dvr::UString const& file, dvr::UString const& text, bool makeBackup);
    // Keeps an imported settings text and its categories for the core's destruction, replacing one
    // queued before. Any thread.
    void queueImport(dvr::UString const& text, std::uint16_t parts);
    // The final save of the core's destruction, first thing while the scheduler still runs: without a
    // configuration folder nothing; without a pending import the settings file is saved with its
    // backup; with one, "dvr.conf" gets the import (as it is for "everything" or no category, merged
    // for users and groups or storages, without backup) and "dvr-preimport.conf" the settings before
    // the import.
    void saveAtDestruction(std::optional<dvr::UString> const& configFolder);

private:
    dvrCore& core;
    std::mutex importLock;
    std::optional<ImportDirective> pendingImport; // guarded by importLock
};
