// Recording spaces read from and written to the global settings; the legacy drive list.
#include "store/recording_spaces.h"

#include "objects/setting_set.h"
#include "store/file_system.h"
#include "text/file_reading.h"
#include "tools/path.h"

#include <wx/filefn.h>

#include <cctype>
#include <charconv>

namespace {

dvr::UString slotName(char const* prefix, int slot)
{
    return dvr::UString::fromUTF8(prefix + std::to_string(slot));
}

} // namespace

std::uint64_t RecordingSpace::pagesSize(std::int64_t pages)
{
    return pages <= 0 ? 0 : static_cast<std::uint64_t>(pages) * pageBytes;
}

RecordingSpaceContainer* RecordingSpaceContainer::fromSettings(dvrSettingSet& settings)
{
    auto* const container = new RecordingSpaceContainer(settings);
    for (int slot = 0; settings.has(slotName("recordingspaceid", slot)); ++slot) {
        container->m_slots = slot + 1;
        std::string const id = settings.getS(slotName("recordingspaceid", slot)).getUTF8();
        if (id.size() != 1)
            continue;
        RecordingSpace space;
        space.id = id[0];
        space.pages = settings.getI(slotName("recordingspacesize", slot));
        space.isDatabase = settings.getI(slotName("recordingspaceisdb", slot)) != 0;
        container->m_spaces.push_back(space);
    }
    return container;
}

void RecordingSpaceContainer::applyToSettings()
{
    for (int slot = 0; slot < m_slots; ++slot) {
        bool const used = static_cast<std::size_t>(slot) < m_spaces.size();
        RecordingSpace const space = used ? m_spaces[static_cast<std::size_t>(slot)] : RecordingSpace{};
        m_settings->setS(slotName("recordingspaceid", slot),
                         used ? dvr::UString::fromUTF8(std::string(1, space.id)) : dvr::UString());
        m_settings->setI(slotName("recordingspacesize", slot), used ? space.pages : 0);
        m_settings->setI(slotName("recordingspaceisdb", slot), used && space.isDatabase ? 1 : 0);
    }
    m_settings->setI(dvr::US("usenewrecordingspacesettings"), 1);
    if (g_filesystem == nullptr)
        g_filesystem = new dvrFileSystem;
}

std::vector<std::pair<char, int>> loadDrvSettings(dvr::UString const& path)
{
    dvr::UString const file =
        path.empty() ? dvr::UString::fromUTF8(getPath(dvrPath::ConfigFolder).getUTF8() + "/vorelt.drv") : path;
    std::vector<std::pair<char, int>> drives;
    if (!wxFileExists(file.getWX()))
        return drives;
    std::string const bytes = dvr::readFile(file, 0, -1);
    std::vector<std::string> tokens;
    std::string token;
    for (char c : bytes + " ") {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    for (std::size_t t = 0; t + 1 < tokens.size(); ++t) {
        if (tokens[t].size() != 1 || tokens[t][0] < 'a' || tokens[t][0] > 'z')
            continue;
        std::string const& number = tokens[t + 1];
        int value = 0;
        std::from_chars(number.data(), number.data() + number.size(), value);
        drives.emplace_back(tokens[t][0], value);
    }
    return drives;
}
