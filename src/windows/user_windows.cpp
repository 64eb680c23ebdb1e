// The user and group windows: their element trees, their checks and the changes they make through the
// user and group managers.
#include "windows/user_windows.h"

#include "devices/device_services.h"
#include "editors/editor_factories.h"
#include "objects/core_services.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "text/message_text.h"
#include "text/string_tools.h"
#include "users/abstract_user_manager.h"
#include "users/directory.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"
#include "users/user_log.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_multi_choice.h"
#include "window/window_request_events.h"
#include "window/window_text.h"
#include "window/window_text_input.h"
#include "windows/confirm_dialog.h"
#include "windows/login_cookies.h"

#include <algorithm>

namespace {

// Builds the windows for accounts and permission groups and carries out what is submitted in them.
// Constructors lay out the elements and bind the handlers; a handler fetches its manager and its
// user or group anew, asks the login's right, changes the data and requests a notice or the
// closing of the window. The right is asked where the change is made, because the login can lose
// it while a window is open. Settings pages also observe what they show and refresh through queued
// work. Member lists use object names as ids, and ticks are gathered beside the list until a
// button or a submission uses them.
dvr::UString const usersRight = dvr::US("c_users");
dvr::UString const groupsRight = dvr::US("c_groups");

// A field that was not sent and an event of another type both read as empty text. A missing login
// name therefore ends as "too short" in the checks and needs no case of its own.
dvr::UString valueOf(wxEvent const& event, char const* id)
{
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    if (submission == nullptr)
        return {};
    auto const found = submission->values().find(dvr::UString::fromASCII(id));
    return found != submission->values().end() ? found->second : dvr::UString();
}

// A character below the blank other than a tab, or DEL: a name holding one could not be written to the
// settings file and read back as it was.
bool holdsControlCharacter(dvr::UString const& text)
{
    std::string const bytes = text.getUTF8();
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        // char may be signed, and then the bytes of a multi-byte letter would be negative and
        // count as below the blank. As unsigned values they are 0x80 or more: \xc3 is 195 and
        // passes, while a line feed, 10, is caught.
        auto const byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

dvr::UString imagePath(char const* file)
{
    return dvr::US("/images/") + dvr::UString::fromASCII(file);
}

// The first failed rule for a new account, or an empty text when it may be made.
dvr::UString checkNewUserInput(dvrAbstractUserManager const& users, dvr::UString const& loginName,
                               dvr::UString const& password, dvr::UString const& confirmation)
{
    // The order of the rules decides which message appears, as only the first failure is reported.
    // A taken name comes first, so "admin" with the password "a" is told about the name.
    if (users.getUserByLoginName(loginName))
        return dvr::UString::format(WindowElement::usa_(dvr::US("User %s already exists.")), dvr::quote(loginName));
    // Counted in bytes of UTF-8 and not in letters: "a" is refused, but a single letter of two
    // bytes passes. The password's minimum of 4 is counted the same way.
    if (loginName.getUTF8().size() < 2)
        return WindowElement::usa_(dvr::US("Login name is too short."));
    if (st::contains(loginName, dvr::US(" ")))
        return WindowElement::usa_(dvr::US("Login name cannot contain a space character."));
    if (holdsControlCharacter(loginName))
        return WindowElement::usa_(dvr::US("Login name cannot contain a control character."));
    if (password.getUTF8().size() < 4)
        return WindowElement::usa_(dvr::US("Password is too short."));
    // Reached only by a password that is long enough, so "abc" against "abd" reports the length.
    if (password != confirmation)
        return WindowElement::usa_(dvr::US("Passwords do not match."));
    return {};
}

// A multi-choice list of users, 200 high, without "Select all".
WindowMultiChoice* addUserChoice(Window& window, WindowElementContainer& parent, char const* id,
                                 std::vector<dvrSharedObject<dvrUser>> const& users)
{
    auto* const choice = new WindowMultiChoice(&window, dvr::UString::fromASCII(id), 200);
    // The id of a choice is the user's object name, which userById looks up later; the label is
    // only for display. Every choice starts unticked.
    for (dvrSharedObject<dvrUser> const& user : users)
        choice->addChoice({user->getName(), user->getLabel(), false});
    parent.addChild(choice, WindowElementContainer::Append);
    return choice;
}

// Compares ids and not labels. A missing list offers nothing, so a tick for it is ignored.
bool offers(WindowMultiChoice const* list, dvr::UString const& id)
{
    if (list == nullptr)
        return false;
    std::vector<WindowMultiChoice::Choice> const choices = list->choices();
    return std::any_of(choices.begin(), choices.end(), [&](auto const& choice) { return choice.id == id; });
}

// A tick or untick of an offered choice into the ids ticked, in order; an id the list does not offer
// is ignored.
void followToggle(wxEvent const& event, WindowMultiChoice const* list, std::vector<dvr::UString>& ticked)
{
    auto const* const toggle = dynamic_cast<KWindowMultiChoiceEvent const*>(&event);
    if (toggle == nullptr)
        return;
    // Looked up for both directions: an untick erases this entry, and a tick is added only when
    // there is none. Tick, untick, tick of one id leaves it in the list once.
    auto const found = std::find(ticked.begin(), ticked.end(), toggle->choiceId);
    // An untick is not checked against the offered choices, since erasing can only shrink the
    // selection and an unknown id is simply not found.
    if (!toggle->selected) {
        if (found != ticked.end())
            ticked.erase(found);
    } else if (found == ticked.end() && offers(list, toggle->choiceId)) {
        ticked.push_back(toggle->choiceId);
    }
}

// Empty when there is no user manager, so a caller has to test the handle before using it.
dvrSharedObject<dvrUser> userById(dvr::UString const& id)
{
    dvrAbstractUserManager const* const users = dvr::directory().userManager();
    return users != nullptr ? users->getUserById(id) : dvrSharedObject<dvrUser>();
}

// Asked for at each use and not stored in a window. It may be empty, which the handlers test
// before they change anything.
std::shared_ptr<dvrGroupManager> groupManager()
{
    return dvr::directory().groupManagerOf(dvr::deviceServices().core());
}

// Whether the login of the calling thread may change the account: it holds "c_users", and an
// administrator's account is changed only by an administrator (the system passes both).
bool mayModify(dvrUser const& account)
{
    // With "c_users" but no administrator's login, an ordinary account may be changed and an
    // administrator's may not. Without "c_users" the second half is not evaluated.
    return dvr::loginHasRights(usersRight) && (!account.isAdmin() || dvrUser::callerIsAdministrator());
}

} // namespace

// --- AddUserWindow ---

AddUserWindow::AddUserWindow() : Window(dvr::US("adduserdialog"), usa_(dvr::US("Add user")), {400, 300})
{
    WindowContent* const area = addContent(dvr::UString(), dvr::US("adduser"));
    addText(usa_(dvr::US("Enter the desired User ID (2 to 30 letters)")) + dvr::US("\n") +
                usa_(dvr::US("Enter the password twice for confirmation.")),
            dvr::UString());
    // The ids of the three fields are the keys by which onSubmitted reads the values; a change
    // here has to be made there as well, or the value reads as empty.
    addTextInput(dvr::US("loginname"), usa_(dvr::US("Login name")), false, false, 20, dvr::UString());
    addPassword(dvr::US("password"), usa_(dvr::US("Password")), dvr::UString());
    addPassword(dvr::US("confirmpassword"), usa_(dvr::US("Confirm password")), dvr::UString())->setIsSubmit(true);
    addLineBreak();
    m_errorText = addErrorText(dvr::US("errorText"), dvr::UString());
    addOkCancelRow();
    // Bound to the content area, which is where the submission is raised, and not to the window.
    area->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &AddUserWindow::onSubmitted, this);
}

AddUserWindow::~AddUserWindow() = default;

Window::AccessRights AddUserWindow::rightsRequired() const
{
    return {Window::Users};
}

dvr::UString AddUserWindow::errorText() const
{
    // Needs no test for null, as the constructor makes this element in every case.
    return m_errorText->text();
}

void AddUserWindow::onSubmitted(wxEvent& event)
{
    dvrAbstractUserManager* const users = dvr::directory().userManager();
    // The right is asked again: it may have been taken away since the dialog opened.
    if (users == nullptr || !dvr::loginHasRights(usersRight)) {
        // The refusal shows no message; the dialog just closes.
        requestClose();
        return;
    }
    dvr::UString const loginName = valueOf(event, "loginname");
    dvr::UString const password = valueOf(event, "password");
    dvr::UString const message = checkNewUserInput(*users, loginName, password, valueOf(event, "confirmpassword"));
    if (!message.empty()) {
        // The dialog stays open, so the input can be corrected; a later failure replaces the text.
        m_errorText->setText(message);
        return;
    }
    // The check above and this call are separate steps, so the manager has the last word on
    // whether the name is free.
    dvrSharedObject<dvrUser> const created =
        users->createNewUser(loginName, password, dvrAbstractUserManager::NEW_USER_NORMAL);
    if (!created) {
        // Another page took the name since the check (the manager refuses a second account of it).
        m_errorText->setText(dvr::UString::format(usa_(dvr::US("User %s already exists.")), dvr::quote(loginName)));
        return;
    }
    dvr::logUserAction(dvr::ActionAddedUser, dvr::SourceWeb, dvrUser::getLoggedIn(dvr::LoginState::current()),
                       dvrSharedObject<dvrObject>(created));
    // Counted after the creation, so 1 means that the new account is the only one. Its maker
    // worked without a login until now and is logged in as that user; with a second account the
    // count is 2 and the browser keeps its own login.
    if (users->getUsers().size() == 1) {
        for (auto const& [name, value] : dvr::service<dvr::LoginCookies>().cookiesFor(created))
            requestCookie(name, value);
        // Comes after the cookies, so that the reloaded page already belongs to the new user.
        requestCommand(WebCommandMessage::Refresh);
    }
    requestPositiveNotice(usa_(dvr::US("User added successfully.")));
    requestClose();
}

// --- UserSettingsWindow ---

UserSettingsWindow::UserSettingsWindow(dvrWeakSharedObject<dvrUser> const& user)
    : Window(dvr::US("usersettings")), m_user(user)
{
    dvrSharedObject<dvrUser> const shown = user.get();
    // Leaves the window without any element and without an observer. Code that runs later must
    // therefore expect content() to be null.
    if (!shown || !mayModify(*shown))
        return;
    WindowContent* const area = addContent(shown->getLabel(), dvr::UString());
    addButton(dvr::US("remove"), usa_(dvr::US("Remove...")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &UserSettingsWindow::onRemoveClicked, this);
    area->setIcon(imagePath(shown->isAdmin() ? "admin.png" : "user.png"));
    addLineBreak();
    addSettingSet(*area, shown->getSettingSet(), dvr::UString());
    // Registered last, when the content that a notification updates already exists.
    shown->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

UserSettingsWindow::~UserSettingsWindow()
{
    // No delivery of the user's settings may reach the window while its elements go.
    detachNotifiers();
}

dvrSharedObject<dvrUser> UserSettingsWindow::user() const
{
    return m_user.get();
}

Window::AccessRights UserSettingsWindow::rightsRequired() const
{
    return {Window::Users};
}

void UserSettingsWindow::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data)
{
    // Only the display name appears in the title; changes of other settings are ignored.
    if (!isChangeOfSetting(flag, data, dvr::US("name")))
        return;
    call([this] {
        // The work runs later than the notification, so the account is fetched again and may be
        // gone by then.
        dvrSharedObject<dvrUser> const shown = m_user.get();
        if (WindowContent* const area = content(); shown && area != nullptr)
            area->setTitle(shown->getLabel());
    });
}

// Only puts the question. No right is asked here, because nothing changes before
// onRemoveConfirmed, which checks it.
void UserSettingsWindow::onRemoveClicked(wxEvent&)
{
    dvrSharedObject<dvrUser> const shown = m_user.get();
    if (!shown)
        return;
    auto* const dialog =
        new ConfirmDialog(dvr::US("confirmuserremove"),
                          dvr::UString::format(usa_(dvr::US("Remove user %s?")), shown->getLabel()), dvr::UString());
    // Bound to this window, so the answer arrives in its own handler. It has to be done before the
    // dialog is handed over.
    dialog->Bind(wxEventTypeTag<wxEvent>(KEVT_CONFIRMED), &UserSettingsWindow::onRemoveConfirmed, this);
    requestDialog(dialog);
}

void UserSettingsWindow::onRemoveConfirmed(wxEvent&)
{
    // This handle keeps the account readable after delUser, since the log entry and the notice
    // below still need it. If the account is already gone, the page is left as it is.
    dvrSharedObject<dvrUser> const shown = m_user.get();
    if (!shown)
        return;
    dvrAbstractUserManager* const users = dvr::directory().userManager();
    // Asked again: the login's rights, or the account's administrator flag, may have changed.
    if (users == nullptr || !mayModify(*shown)) {
        requestClose();
        return;
    }
    dvr::UString error;
    // There are three outcomes: removed, which is logged and announced; refused with an error
    // text; and failed without one, which gives no notice. The page closes after each of them.
    if (users->delUser(shown->getName(), error)) {
        dvr::logUserAction(dvr::ActionDeletedUser, dvr::SourceWeb, dvrUser::getLoggedIn(dvr::LoginState::current()),
                           dvrSharedObject<dvrObject>(shown));
        requestPositiveNotice(dvr::UString::format(usa_(dvr::US("User %s removed successfully.")), shown->getLabel()));
    } else if (!error.empty()) {
        // The manager's text serves only as a sign that there was a reason; the message shown is
        // this fixed one.
        requestNegativeNotice(usa_(dvr::US("Administrator account cannot be removed if other users exist!")));
    }
    requestClose();
}

// --- AddGroupWindow ---

AddGroupWindow::AddGroupWindow() : Window(dvr::US("addgroupdialog"), usa_(dvr::US("Add group")), {400, 300})
{
    WindowContent* const area = addContent(dvr::UString(), dvr::US("addgroup"));
    // The id "name" is the key that onSubmitted reads. As the only field it also carries the
    // submit mark.
    addTextInput(dvr::US("name"), usa_(dvr::US("Enter the desired group name.")), false, false, 20, dvr::UString())
        ->setIsSubmit(true);
    addLineBreak();
    m_errorText = addErrorText(dvr::US("errorText"), dvr::UString());
    addOkCancelRow();
    area->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &AddGroupWindow::onSubmitted, this);
}

AddGroupWindow::~AddGroupWindow() = default;

Window::AccessRights AddGroupWindow::rightsRequired() const
{
    return {Window::Groups};
}

dvr::UString AddGroupWindow::errorText() const
{
    return m_errorText->text();
}

void AddGroupWindow::onSubmitted(wxEvent& event)
{
    std::shared_ptr<dvrGroupManager> const groups = groupManager();
    // As in the add-user dialog, a missing manager or a lost right closes the dialog without a
    // message.
    if (!groups || !dvr::loginHasRights(groupsRight)) {
        requestClose();
        return;
    }
    dvr::UString const name = valueOf(event, "name");
    // The lookup goes by object name and not by label: a second group labelled "Staff" can be
    // made, while the object name of an existing group is refused.
    if (groups->group(name)) {
        m_errorText->setText(dvr::UString::format(usa_(dvr::US("Group %s already exists.")), name));
        return;
    }
    dvr::UString message;
    // Gives the reason in message, for example for "a", which is too short, or for a name with a
    // blank.
    if (!dvrGroup::isValidName(name, message)) {
        m_errorText->setText(message);
        return;
    }
    // A separate step because isValidName lets such names through: "two" and "lines" joined by a
    // carriage return pass it and are stopped here. A tab is allowed.
    if (holdsControlCharacter(name)) {
        m_errorText->setText(usa_(dvr::US("Group name cannot contain a control character.")));
        return;
    }
    // If no group comes back, the dialog closes without the notice.
    if (groups->createGroup(name))
        requestPositiveNotice(usa_(dvr::US("Group added successfully.")));
    requestClose();
}

// --- GroupSettingsWindow ---

GroupSettingsWindow::GroupSettingsWindow(std::shared_ptr<dvrGroup> const& group)
    : Window(dvr::US("groupsettings")), m_group(group)
{
    // The window then stays empty and observes nothing.
    if (!group)
        return;
    WindowContent* const area = addContent(group->getLabel(), dvr::UString());
    addButton(dvr::US("remove"), usa_(dvr::US("Remove...")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &GroupSettingsWindow::onRemoveClicked, this);
    addLineBreak();
    area->setIcon(imagePath("group.png"));
    // Has to come before the search for "tabs", as that area is made by the editors of the
    // settings.
    addSettingSet(*area, group->getSettingSet(), dvr::UString());
    // If the settings bring no tab area, there is no member list either and m_members stays null,
    // which refreshMembers allows for.
    if (auto* const tabs = dynamic_cast<WindowTabArea*>(area->element(dvr::US("tabs")))) {
        // Prepended, so that the members stand before the tabs of the settings.
        WindowTab* const tab =
            tabs->addTab(dvr::US("groupmemberstab"), usa_(dvr::US("Members")), WindowElementContainer::Prepend);
        WindowList* const list = tab->addList(dvr::UString(), -1);
        list->addText(
            dvr::UString::format(usa_(dvr::US("These users are members of permission group %s")), group->getLabel()),
            dvr::UString());
        m_members = addUserChoice(*this, *list, "groupmembersgrid", group->members());
        m_members->Bind(wxEventTypeTag<wxEvent>(KEVT_MULTICHOICE_CHANGED),
                        &GroupSettingsWindow::onSelectedMembersChanged, this);
        WindowRow* const row = list->addRow(dvr::UString());
        row->addButton(dvr::US("adduser"), usa_(dvr::US("Add user...")))
            ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &GroupSettingsWindow::onAddUserClicked, this);
        row->addButton(dvr::US("removeuser"), usa_(dvr::US("Remove selected users")))
            ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &GroupSettingsWindow::onRemoveUserClicked, this);
    }
    // Two sources are observed: the setting set reports a new name, the group itself a change of
    // its members. receiveNotify tells them apart by the flag.
    group->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    group->addObserver(this, DVR_NOTIFY_GROUP_CHANGED);
}

GroupSettingsWindow::~GroupSettingsWindow()
{
    // No delivery of the group may reach the window while its elements go.
    detachNotifiers();
}

Window::AccessRights GroupSettingsWindow::rightsRequired() const
{
    return {Window::Groups};
}

// Returns a copy made under the lock, so a caller can walk through it while the selection is
// changed or cleared.
std::vector<dvr::UString> GroupSettingsWindow::selectedMembers() const
{
    std::lock_guard const lock(m_selectionLock);
    return m_selected;
}

void GroupSettingsWindow::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data)
{
    // The return sits outside the inner test on purpose: a change of any other setting must not
    // fall through and rebuild the list, which would drop the ticks.
    if (flag == DVR_NOTIFY_SETTING_CHANGE) {
        if (isChangeOfSetting(flag, data, dvr::US("name")))
            call([this] { refreshTitle(); });
        return;
    }
    // What is left is a change of the group, so the members are read again. The work is queued and
    // shows only after it has run.
    call([this] { refreshMembers(); });
}

void GroupSettingsWindow::refreshTitle()
{
    // Fetched when the work runs; the group may have gone since the notification.
    std::shared_ptr<dvrGroup> const shown = group();
    if (WindowContent* const area = content(); shown && area != nullptr)
        area->setTitle(shown->getLabel());
}

void GroupSettingsWindow::refreshMembers()
{
    std::shared_ptr<dvrGroup> const shown = group();
    if (!shown || m_members == nullptr)
        return;
    std::vector<WindowMultiChoice::Choice> choices;
    // The whole list is built anew with nothing ticked, even when only one member has changed.
    for (dvrSharedObject<dvrUser> const& member : shown->members())
        choices.push_back({member->getName(), member->getLabel(), false});
    m_members->setChoices(choices);
    std::lock_guard const lock(m_selectionLock);
    // Must go together with the new list: had ann been ticked and removed, her id would otherwise
    // stay selected with no choice to untick.
    m_selected.clear();
}

void GroupSettingsWindow::onSelectedMembersChanged(wxEvent& event)
{
    // followToggle takes no lock itself, so it is held here for the whole change of the selection.
    std::lock_guard const lock(m_selectionLock);
    followToggle(event, m_members, m_selected);
}

void GroupSettingsWindow::onRemoveUserClicked(wxEvent&)
{
    std::shared_ptr<dvrGroup> const shown = group();
    // This button acts at once without a question, so the right is asked here.
    if (!shown || !dvr::loginHasRights(groupsRight))
        return;
    // Walks through a copy, because each removal can set off a refresh that clears the selection
    // itself. An id whose user has gone in the meantime is skipped.
    for (dvr::UString const& id : selectedMembers())
        if (dvrSharedObject<dvrUser> const user = userById(id))
            shown->removeMember(user);
}

void GroupSettingsWindow::onAddUserClicked(wxEvent&)
{
    // Needs no check of the right, as opening the dialog changes nothing and its own onSubmitted
    // asks.
    if (std::shared_ptr<dvrGroup> const shown = group())
        requestDialog(new AddGroupMemberWindow(shown));
}

void GroupSettingsWindow::onRemoveClicked(wxEvent&)
{
    std::shared_ptr<dvrGroup> const shown = group();
    if (!shown)
        return;
    auto* const dialog = new ConfirmDialog(
        dvr::US("confirmuserremove"),
        dvr::UString::format(usa_(dvr::US("Remove permission group %s?")), shown->getLabel()), dvr::UString());
    dialog->Bind(wxEventTypeTag<wxEvent>(KEVT_CONFIRMED), &GroupSettingsWindow::onRemoveConfirmed, this);
    requestDialog(dialog);
}

void GroupSettingsWindow::onRemoveConfirmed(wxEvent&)
{
    // A group deleted elsewhere ends the handler before the close request, so the page stays open.
    // Otherwise this handle keeps the group alive past delGroup, and the notice can still read its
    // label.
    std::shared_ptr<dvrGroup> const shown = group();
    if (!shown)
        return;
    std::shared_ptr<dvrGroupManager> const groups = groupManager();
    // The order of the tests matters: the deletion is the last operand and runs only with a
    // manager and the right. The notice appears only if it succeeded.
    if (groups && dvr::loginHasRights(groupsRight) && groups->delGroup(shown->getName()))
        requestPositiveNotice(
            dvr::UString::format(usa_(dvr::US("Permission group %s removed successfully.")), shown->getLabel()));
    // Closes the page even if the removal was refused or failed.
    requestClose();
}

// --- AddGroupMemberWindow ---

AddGroupMemberWindow::AddGroupMemberWindow(std::shared_ptr<dvrGroup> const& group)
    : Window(dvr::US("addgroupmemberdialog"), usa_(dvr::US("Add permission group members")), {350, 360}), m_group(group)
{
    WindowContent* const area = addContent(dvr::UString(), dvr::US("addgroupmember"));
    addText(usa_(dvr::US("Select users you want to add to the group")), dvr::UString());
    addLineBreak();
    std::vector<dvrSharedObject<dvrUser>> candidates;
    // Chosen once, when the dialog is built; later changes of membership do not alter the list. A
    // user whose former group was deleted has no group and is offered, while an administrator
    // without a group is not.
    for (dvrSharedObject<dvrUser> const& user : dvr::directory().users())
        if (!user->getGroup() && !user->isAdmin())
            candidates.push_back(user);
    m_users = addUserChoice(*this, *area, "addgroupmemberusers", candidates);
    m_users->Bind(wxEventTypeTag<wxEvent>(KEVT_MULTICHOICE_CHANGED), &AddGroupMemberWindow::onSelectedUsersChanged,
                  this);
    addOkCancelRow();
    area->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &AddGroupMemberWindow::onSubmitted, this);
}

AddGroupMemberWindow::~AddGroupMemberWindow() = default;

Window::AccessRights AddGroupMemberWindow::rightsRequired() const
{
    return {Window::Groups};
}

void AddGroupMemberWindow::onSelectedUsersChanged(wxEvent& event)
{
    // Keeps the ids in the order in which they were ticked, and onSubmitted adds them in that
    // order.
    followToggle(event, m_users, m_chosen);
}

void AddGroupMemberWindow::onSubmitted(wxEvent&)
{
    // Only a weak handle is kept, so an open dialog does not hold on to a deleted group. If it is
    // gone, the dialog closes and nobody is added.
    std::shared_ptr<dvrGroup> const group = m_group.lock();
    // The submission's own values are not read; the choice has been gathered from the toggles.
    // Each id is looked up again, so a user removed since the tick is passed over.
    if (group && dvr::loginHasRights(groupsRight))
        for (dvr::UString const& id : m_chosen)
            if (dvrSharedObject<dvrUser> const user = userById(id))
                group->addMember(user);
    requestClose();
}
