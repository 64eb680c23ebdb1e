// The recording spaces as the global settings hold them, and the legacy drive list.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <utility>
#include <vector>

class dvrSettingSet;

// One recording space: a one-letter id, its size in 512 MiB pages and whether it holds the
// recording database.
struct RecordingSpace {
    static constexpr std::uint64_t pageBytes = std::uint64_t(512) * 1024 * 1024;

    char id = 'a';
    std::int32_t pages = 0;
    bool isDatabase = false;

    // The size in bytes of that many pages.
    static std::uint64_t pagesSize(std::int64_t pages);
};

// The recording spaces of the global settings, in slot order. Built by fromSettings and written back
// by applyToSettings; the caller owns the container. One thread at a time.
//
// FIXME: the recording-space configuration replaces the least behaviour here: creating the
// recording database, pointing the core's database path and record source at it and raising the
// container's notification come with the recording store.
class RecordingSpaceContainer {
public:
    // Reads the slots "recordingspaceid%d" (a one-letter id), "recordingspacesize%d" (pages) and
    // "recordingspaceisdb%d" for 0, 1, 2... up to the first slot the set lacks; a slot with an empty
    // id is skipped.
    static RecordingSpaceContainer* fromSettings(dvrSettingSet& settings);

    // Writes the spaces back into the slots it read (a slot it has no space for gets an empty id,
    // size 0 and no database), sets "usenewrecordingspacesettings" to 1 and creates the process-wide
    // recording store when there is none.
    void applyToSettings();

    std::vector<RecordingSpace> const& spaces() const { return m_spaces; }
    std::vector<RecordingSpace>& spaces() { return m_spaces; }

private:
    explicit RecordingSpaceContainer(dvrSettingSet& settings) : m_settings(&settings) {}

    dvrSettingSet* m_settings;
    int m_slots = 0;
    std::vector<RecordingSpace> m_spaces;
};

// The legacy drive list: with an empty path "vorelt.drv" in the configuration folder. Split at
// blanks, tabs, carriage returns and line feeds, each token lower-cased; a token of exactly one letter
// a to z followed by another token gives (letter, that token read as a decimal integer, 0 when it is
// not a number). Other tokens are skipped; a missing file gives an empty list.
std::vector<std::pair<char, int>> loadDrvSettings(dvr::UString const& path);
