// The least user and group windows.
#include "windows/user_windows.h"

#include "users/group.h"
#include "users/user.h"

namespace {

// A page window with one content area of that title and id, and one text.
void fillUserWindow(Window& window, dvr::UString const& title, dvr::UString const& text)
{
    window.addContent(title, window.id());
    window.addText(text, dvr::UString());
}

} // namespace

AddUserWindow::AddUserWindow() : Window(dvr::US("adduser"))
{
    fillUserWindow(*this, usa_(dvr::US("Add user")), usa_(dvr::US("Users cannot be added here yet.")));
}

AddUserWindow::~AddUserWindow() = default;

Window::AccessRights AddUserWindow::rightsRequired() const
{
    return {Window::Users};
}

UserSettingsWindow::UserSettingsWindow(dvrWeakSharedObject<dvrUser> const& user)
    : Window(dvr::US("usersettings")), m_user(user)
{
    dvrSharedObject<dvrUser> const shown = user.get();
    fillUserWindow(*this, shown ? shown->getLabel() : usa_(dvr::US("Users")),
                   usa_(dvr::US("The settings of this user cannot be edited here yet.")));
}

UserSettingsWindow::~UserSettingsWindow() = default;

dvrSharedObject<dvrUser> UserSettingsWindow::user() const
{
    return m_user.get();
}

Window::AccessRights UserSettingsWindow::rightsRequired() const
{
    return {Window::Users};
}

AddGroupWindow::AddGroupWindow() : Window(dvr::US("addgroup"))
{
    fillUserWindow(*this, usa_(dvr::US("Add permission group")),
                   usa_(dvr::US("Permission groups cannot be added here yet.")));
}

AddGroupWindow::~AddGroupWindow() = default;

Window::AccessRights AddGroupWindow::rightsRequired() const
{
    return {Window::Groups};
}

GroupSettingsWindow::GroupSettingsWindow(std::shared_ptr<dvrGroup> const& group)
    : Window(dvr::US("groupsettings")), m_group(group)
{
    fillUserWindow(*this, group ? group->getLabel() : usa_(dvr::US("Permissions")),
                   usa_(dvr::US("The settings of this permission group cannot be edited here yet.")));
}

GroupSettingsWindow::~GroupSettingsWindow() = default;

Window::AccessRights GroupSettingsWindow::rightsRequired() const
{
    return {Window::Groups};
}
