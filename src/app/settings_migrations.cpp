// The conversions of older settings that start-up runs once.
#include "app/settings_migrations.h"

#include "app/globals.h"
#include "core/core.h"
#include "objects/setting_set.h"
#include "tools/command.h"
#include "tools/path.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

#include <wx/filename.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// Converts two older forms of settings into the present ones. The drive list is written into
// numbered recording-space slots, after all slots have been cleared. The users' rights are
// recovered by searching the old settings text for each user's lines and replaying the matching
// ones as "set group" commands on a group made for that user. The two conversions share no state.
void convertDrvToRecordingSpaceSettings(dvrSettingSet& settings, std::vector<std::pair<char, int>> const& driveList)
{
    constexpr int slots = 26;
    // Clearing every slot first keeps old values out of the slots that a shorter drive list does
    // not reach.
    for (int i = 0; i < slots; ++i) {
        settings.setS(dvr::UString::format("recordingspaceid%d", i), dvr::UString());
        settings.setI(dvr::UString::format("recordingspacesize%d", i), 0);
        settings.setI(dvr::UString::format("recordingspaceisdb%d", i), 0);
    }
    int slot = 0;
    for (auto const& [letter, pages] : driveList) {
        // Drives beyond the 26th are dropped, since there is no slot to hold them.
        if (slot >= slots)
            break;
        dvr::UString const id = dvr::UString::fromUTF8(std::string(1, letter));
        // Pages are 512 MiB: two make a gigabyte.
        int const gigabytes = static_cast<int>((static_cast<std::int64_t>(pages) * 512) / 1024);
        bool const database =
            wxFileName::FileExists(getPathWithParams(dvrPathWithParams::DefaultSpaceIndex, 1, id, {}, {}).getWX());
        settings.setS(dvr::UString::format("recordingspaceid%d", slot), id);
        // The product was widened to 64 bits because it can pass the int range: 5,000,000 pages
        // give 2,560,000,000 before the division and 2,500,000 after it. An odd count loses its
        // half: 5 pages give 2.
        settings.setI(dvr::UString::format("recordingspacesize%d", slot), gigabytes);
        settings.setI(dvr::UString::format("recordingspaceisdb%d", slot), database ? 1 : 0);
        ++slot;
    }
}

void convertUsersToGroups(dvr::UString const& settingsText)
{
    std::shared_ptr<dvrGroupManager> const groups = g_core != nullptr ? g_core->getGroupManager() : nullptr;
    std::string const& text = settingsText.getUTF8();
    if (groups) {
        for (dvrSharedObject<dvrUser> const& user : g_core->users().getUsers()) {
            if (!user.isValid() || user->isAdmin())
                continue;
            std::shared_ptr<dvrGroup> const group = groups->createGroup(dvrGroupManager::defaultGroupLabel(*user));
            if (!group)
                continue;
            group->addMember(user);
            // The trailing space makes the name match whole, so "set user bob " does not find the
            // lines of "bobby".
            std::string prefix = "set user " + user->getName().getUTF8() + " ";
            // Lines may carry the login name instead. If neither form occurs, the loop below does
            // not run and the user stays in a group without replayed rights.
            if (text.find(prefix) == std::string::npos)
                prefix = "set user " + user->getSettingSet()->getS(dvr::UString("loginname")).getUTF8() + " ";
            for (std::size_t at = text.find(prefix); at != std::string::npos;) {
                std::size_t const lineEnd = text.find('\n', at);
                std::string line = text.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
                while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
                    line.pop_back();
                char key[51] = {};
                int value = 0;
                // The skipped user name does not count, so 2 means that both key and value were
                // read: "set user bob c_setup int 1" gives "c_setup" and 1. Lines of another value
                // type fail at "int". The width 50 leaves room for the terminator in key.
                if (std::sscanf(line.c_str(), "set user %*40s %50s int %d", key, &value) == 2) {
                    std::string const name = key;
                    if (name.starts_with("c_") || name.starts_with("group")) {
                        dvrCommand set("set");
                        set << "group" << group->getName() << dvr::UString::fromUTF8(name) << "int" << value;
                        group->handleCommand(set);
                    }
                }
                if (lineEnd == std::string::npos)
                    break;
                // The search resumes at the line's end, so lines are replayed in text order and a
                // later value for the same right is applied last.
                at = text.find(prefix, lineEnd);
            }
        }
    }
    if (g_settings != nullptr)
        g_settings->setI(dvr::UString("converteduserstogroups"), 1);
}
