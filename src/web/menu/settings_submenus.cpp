// The submenus of the system itself: what they list and what their clicks open.
#include "web/menu/settings_submenus.h"

#include "editors/settings_window.h"
#include "store/spaces/recording_space.h"
#include "store/spaces/recording_space_container.h"
#include "users/directory.h"
#include "users/global_state.h"
#include "users/group.h"
#include "users/user.h"
#include "web/menu/menu_objects.h"
#include "windows/menu_section_window.h"
#include "windows/storage_windows.h"
#include "windows/user_windows.h"

namespace {

// Makes a plain item, not a submenu, for lists whose entries have nothing below them. Only the
// storage units pass the broken mark; the other callers leave it false.
dvrSharedObject<WebMenuItem> entry(WebSubmenu const& parent, dvr::UString const& id, dvr::UString const& title,
                                   WebMenuIcon const& icon, bool broken = false)
{
    return dvrSharedObject<WebMenuItem>(new WebMenuItem(parent.self(), id, title, icon, broken));
}

// The set belongs to the installed GlobalState and is only borrowed here. The answer is null when
// no such service is installed.
dvrSettingSet* globalSettings()
{
    dvr::GlobalState* const state = dvr::installedService<dvr::GlobalState>();
    return state == nullptr ? nullptr : state->globalSettings();
}

} // namespace

// The user is held weakly, so the menu does not keep alive a user who has been removed; onClicked
// has to ask for a handle each time.
GeneralSettingsSubmenu::GeneralSettingsSubmenu(dvrSharedObject<WebMenuItem> const& parent,
                                               dvrWeakSharedObject<dvrUser> const& user)
    : WebSubmenu(parent, dvr::US("settings"), webmenu::translated("System"), webmenu::sprite("sprite_32.png", 75),
                 false),
      m_user(user)
{
}

void GeneralSettingsSubmenu::onClicked(dvr::UString const& id)
{
    // This submenu lists nothing, so only the heading, with its empty id, has something to open.
    if (!id.empty())
        return;
    // The handle is taken once and kept, so the user cannot go away between the null test and the
    // call of isAdmin.
    dvrSharedObject<dvrUser> const user = m_user.get();
    requestOpen(new GeneralSettingsWindow(!user || user->isAdmin()));
}

InterfaceSubmenu::InterfaceSubmenu(dvrSharedObject<WebMenuItem> const& parent)
    : WebSubmenu(parent, dvr::US("interface"), webmenu::translated("Interface"), webmenu::sprite("sprite_32.png", 87),
                 false)
{
}

// The global settings are asked for at the click and not kept from construction, so the window
// gets the set of the service installed at that moment.
void InterfaceSubmenu::onClicked(dvr::UString const& id)
{
    if (id.empty())
        requestOpen(new SettingsWindow(globalSettings(), dvr::US("grp_interface"), webmenu::translated("Interface"),
                                       dvr::US("interface")));
}

UsersSubmenu::UsersSubmenu(dvrSharedObject<WebMenuItem> const& parent)
    : WebSubmenu(parent, dvr::US("users"), webmenu::translated("Users"), webmenu::sprite("sprite_32.png", 76), false)
{
    m_showAdd = true;
}

void UsersSubmenu::doRefresh(Mutator& children)
{
    // The user's name becomes the entry's id, and a click finds the user again through
    // webmenu::user. The administrator picture is chosen at each refresh, so a change of role
    // shows at the next one.
    for (dvrSharedObject<dvrUser> const& user : dvr::directory().users())
        if (user)
            children->push_back(entry(*this, user->getName(), user->getLabel(),
                                      webmenu::picture(user->isAdmin() ? "admin.png" : "user.png")));
}

void UsersSubmenu::onClicked(dvr::UString const& id)
{
    if (id.empty()) {
        requestOpen(new UsersSettingsWindow());
        return;
    }
    // The handle lasts only for this statement, and the window is given a weak reference, so it
    // has to cope with the user going away while it is open.
    if (dvrSharedObject<dvrUser> const user = webmenu::user(id))
        requestOpen(new UserSettingsWindow(dvrWeakSharedObject<dvrUser>(user)));
}

void UsersSubmenu::onAddClicked()
{
    requestOpen(new AddUserWindow());
}

GroupsSubmenu::GroupsSubmenu(dvrSharedObject<WebMenuItem> const& parent)
    : WebSubmenu(parent, dvr::US("groups"), webmenu::translated("Permissions"), webmenu::sprite("sprite_32.png", 77),
                 false)
{
    m_showAdd = true;
}

void GroupsSubmenu::doRefresh(Mutator& children)
{
    // The range-for keeps the returned list alive for the whole loop, and its shared pointers hold
    // the groups while their names and labels are read.
    for (std::shared_ptr<dvrGroup> const& group : webmenu::groups())
        if (group)
            children->push_back(entry(*this, group->getName(), group->getLabel(), webmenu::picture("group.png")));
}

void GroupsSubmenu::onClicked(dvr::UString const& id)
{
    if (id.empty()) {
        requestOpen(new MenuSectionWindow(
            this->id(), title(),
            webmenu::translated("A permission group holds the rights of its users: the cameras they may see, "
                                "whether they may watch live or recorded video, and which settings they may "
                                "change. Open a group below to edit it, or add one with +.")));
        return;
    }
    // A name that no group carries any more gives null, and the click does nothing. Unlike the
    // user's window, this one is given a shared pointer to its object.
    if (std::shared_ptr<dvrGroup> const group = webmenu::group(id))
        requestOpen(new GroupSettingsWindow(group));
}

void GroupsSubmenu::onAddClicked()
{
    requestOpen(new AddGroupWindow());
}

// Only the raw pointer is stored, so the container must outlive this submenu. It may be null, and
// each method that uses it tests for that first.
StorageSubmenu::StorageSubmenu(dvrSharedObject<WebMenuItem> const& parent, RecordingSpaceContainer* container)
    : WebSubmenu(parent, dvr::US("recordingSpaces"), webmenu::translated("Storage"),
                 webmenu::sprite("sprite_32.png", 80), false),
      m_recordingSpaceContainer(container)
{
    // The add action is offered even while there is no container; onAddClicked then does nothing.
    m_showAdd = true;
}

void StorageSubmenu::doRefresh(Mutator& children)
{
    if (m_recordingSpaceContainer == nullptr)
        return;
    // The size is asked again on each round, so the bound follows the container if its number of
    // spaces changes during the loop.
    for (std::size_t position = 0; position < m_recordingSpaceContainer->size(); ++position) {
        RecordingSpaceContainer::Space const space = m_recordingSpaceContainer->at(position);
        if (!space)
            continue;
        // Must come before hasUnresolvedProblems below, which sets the entry's broken mark;
        // otherwise the mark would show the state of an earlier check.
        space->updateProblems();
        // The unit's folder is long; its window shows it.
        children->push_back(entry(*this, space->id(),
                                  dvr::UString::format(webmenu::translated("Storage unit %s"), space->id()),
                                  webmenu::picture(space->isDatabaseDir() ? "storage_db.png" : "storage.png"),
                                  space->hasUnresolvedProblems()));
    }
}

void StorageSubmenu::onClicked(dvr::UString const& id)
{
    // Tested before the id is looked at, because the heading's window and the entry's window both
    // need the container.
    if (m_recordingSpaceContainer == nullptr)
        return;
    if (id.empty())
        requestOpen(new RecordingSpaceContainerSettingsWindow(m_recordingSpaceContainer));
    else
        requestOpen(
            new RecordingSpaceSettingsWindow(m_recordingSpaceContainer->recordingSpace(id), m_recordingSpaceContainer));
}

void StorageSubmenu::onAddClicked()
{
    if (m_recordingSpaceContainer != nullptr)
        requestOpen(new AddRecordingSpaceDialog(m_recordingSpaceContainer));
}

namespace {

// The pages of the administration tool: the tool's module name, the title (not translated) and the
// picture.
struct AdministrationPage {
    // Serves as the entry's id and as the last part of the path opened under "/webmin/", so it
    // must be spelled as the tool spells its module.
    char const* id;
    char const* title;
    WebMenuIcon icon;
};

// The list is built anew on each call. The refresh and the click both go through it, so a page
// added here is listed and can be opened without any other change.
std::vector<AdministrationPage> administrationPages()
{
    return {
        {"syslog", "System Logs", webmenu::sprite("sprite_16.png", 62)},
        {"proc", "Running Processes", webmenu::sprite("sprite_16.png", 6)},
        {"time", "System Time", webmenu::sprite("sprite_16.png", 70)},
        {"smart-status", "SMART Drive Status", webmenu::picture("storage.png")},
        {"fdisk", "Partitions on Local Disks", webmenu::picture("storage.png")},
        {"raid", "RAID", webmenu::picture("storage.png")},
        {"net", "Network Configuration", webmenu::sprite("sprite_16.png", 56)},
        {"firewall", "Linux Firewall", webmenu::sprite("sprite_16.png", 56)},
        {"init", "Bootup and Shutdown", webmenu::sprite("button_sprite_16.png", 30)},
    };
}

} // namespace

SystemConfigurationsSubmenu::SystemConfigurationsSubmenu(dvrSharedObject<WebMenuItem> const& parent)
    : WebSubmenu(parent, dvr::US("systemconfiguration"), webmenu::translated("System Configuration"),
                 webmenu::sprite("sprite_32.png", 75), false)
{
}

void SystemConfigurationsSubmenu::doRefresh(Mutator& children)
{
    for (AdministrationPage const& page : administrationPages())
        children->push_back(
            entry(*this, dvr::UString::fromUTF8(page.id), dvr::UString::fromUTF8(page.title), page.icon));
}

void SystemConfigurationsSubmenu::onClicked(dvr::UString const& id)
{
    if (id.empty()) {
        // This opens a path, not a window object like the other submenus: the heading leads to the
        // tool's start page.
        requestOpen(dvr::US("/webmin/"));
        return;
    }
    // Only the listed pages: the browser's id never makes another path on the tool.
    for (AdministrationPage const& page : administrationPages())
        if (id == page.id) {
            // The entry "raid", for example, opens "/webmin/raid/". An id equal to none in the
            // list falls out of the loop and opens nothing.
            requestOpen(dvr::US("/webmin/") + id + dvr::US("/"));
            return;
        }
}
