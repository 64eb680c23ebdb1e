// User accounts: their settings, the rights checks that end in them, and the "set" lines they apply.
#include "users/user.h"

#include "objects/setting_set.h"
#include "tools/command.h"
#include "users/directory.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/passwords.h"
#include "users/translated.h"

#include <wx/log.h>

#include <cstdint>
#include <limits>

// Keeps an account's state in the object's setting set, filled with its keys by the constructor,
// so getters read a setting and nothing is cached beside it. Rights checks look at "admin" first
// and then at the group, which is found by name through the directory on each call; a changed
// "group" therefore counts from the next check. Program code writes through the setters, while
// "set" lines pass the checks in handleCommand before they are stored. The static functions tie a
// user to a login state, and handleCommand relies on them to learn who is calling.
dvrUser::dvrUser(dvrCore* core) : dvrObject(core)
{
    dvrSettingSet* const settings = getSettingSet();
    settings->setType(dvr::US("user"));
    dvrSetting::Type const text{DVR_TEXT, DVR_VALUE_STRING};
    settings->add(dvr::US("loginname"), dvr::users::translated("Login name"), dvr::UString(), text, 0);
    settings->add(dvr::US("pass"), dvr::UString(), dvr::UString(), text,
                  dvrSetting::Limits{4, std::numeric_limits<std::int32_t>::max()}, DVR_SETTING_PASSWORD);
    settings->addHidden(dvr::US("name"), DVR_VALUE_STRING);
    if (dvrGroup::isRequiredSetting(dvr::US("deflayout")))
        settings->addHidden(dvr::US("deflayout"), DVR_VALUE_STRING);
    settings->addHidden(dvr::US("group"), DVR_VALUE_STRING);
    settings->addHidden(dvr::US("admin"), DVR_VALUE_INT);
}

// Observers and listeners are served here, in the body, while the settings and the other base
// parts still exist. The final disconnect waits, so no listener of the signal is still running
// when those parts go.
dvrUser::~dvrUser()
{
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
    destroyed.signal();
    destroyed.disconnectAll(dvr::WaitMode::Wait);
}

dvr::UString dvrUser::getType() const
{
    return dvr::US("user");
}

dvr::UString dvrUser::getPassword() const
{
    return getSettingSet()->getS(dvr::US("pass"));
}

bool dvrUser::setPassword(dvr::UString const& plain)
{
    dvr::UString const stored = encryptPassword(plain);
    // An empty result counts as failure only for a non-empty password; an empty password passes
    // and is stored as whatever encryptPassword returned.
    if (stored.empty() && !plain.empty()) {
        wxLogError("The password of user %s was not changed: it could not be scrambled.", getLoginName().getWX());
        return false;
    }
    getSettingSet()->setSn(dvr::US("pass"), stored);
    return true;
}

void dvrUser::setLoginName(dvr::UString const& name)
{
    getSettingSet()->setS(dvr::US("loginname"), name);
}

dvr::UString dvrUser::getLoginName() const
{
    return getSettingSet()->getS(dvr::US("loginname"));
}

dvr::UString dvrUser::defaultLayout() const
{
    return getSettingSet()->getS(dvr::US("deflayout"));
}

void dvrUser::makeAdmin()
{
    getSettingSet()->setBn(dvr::US("admin"), 1);
}

bool dvrUser::isAdmin() const
{
    return getSettingSet()->getB(dvr::US("admin"));
}

bool dvrUser::canDo(dvr::UString const& right) const
{
    if (isAdmin())
        return true;
    // The local shared pointer keeps the group alive during the check, even if the manager drops
    // it meanwhile.
    std::shared_ptr<dvrGroup> const group = getGroup();
    return group && group->canDo(right);
}

bool dvrUser::hasRights(dvrObject const& camera) const
{
    if (isAdmin())
        return true;
    std::shared_ptr<dvrGroup> const group = getGroup();
    return group && group->hasAccessTo(camera);
}

// The link to the group is a name, not a pointer, so a name that matches no group simply yields
// null, and the rights checks then answer false.
std::shared_ptr<dvrGroup> dvrUser::getGroup() const
{
    std::shared_ptr<dvrGroupManager> const manager = dvr::directory().groupManagerOf(getCore());
    if (!manager)
        return nullptr;
    return manager->group(getSettingSet()->getS(dvr::US("group")));
}

dvr::UString dvrUser::getLabel() const
{
    dvr::UString const login = getLoginName();
    dvr::UString const name = getSettingSet()->getS(dvr::US("name"));
    // With login "anna", an empty name or "anna" gives "anna", and the name "Anna B" gives "anna
    // (Anna B)".
    if (name.empty() || name == login)
        return login;
    return dvr::UString::format(dvr::US("%s (%s)"), login, name);
}

void dvrUser::handleCommand(dvrCommand const& command)
{
    dvrSettingSet* const settings = getSettingSet();
    dvr::UString const& identifier = command.param[2];
    // Only a real change of the flag needs the caller check below. For an administrator, the value
    // 5 counts as set and equals the present state, so the line passes; 0 differs and needs an
    // administrator as caller.
    bool const typed = command.isType(dvr::US("int")) || command.isType(dvr::US("string"));
    // Making or unmaking an administrator is for administrators and for the system's own work, whichever
    // value type the line names (a "string" line stores a number in "admin" too).
    if (typed && command.isIdent(dvr::US("admin")) && (atoi(command.param[4]) != 0) != isAdmin() &&
        !callerIsAdministrator()) {
        wxLogError("The administrator flag of user %s was not changed: only an administrator may change it.",
                   getLoginName().getWX());
        return;
    }
    // An "int" line would store the password as its plain decimal text.
    if (command.isType(dvr::US("int")) && command.isIdent(dvr::US("pass"))) {
        wxLogError("The password of user %s was not changed: a password must be given in its scrambled form.",
                   getLoginName().getWX());
        return;
    }
    // From here on only "string" lines remain; the refusals above must come first because this
    // hand-over would store their values unchecked.
    if (!command.isType(dvr::US("string"))) {
        dvrObject::handleCommand(command);
        return;
    }

    dvr::UString value = command.param[4];
    if (command.isIdent(dvr::US("pass")) && !value.empty() && value[0] != dvr::storedPasswordMark) {
        // A password arrives scrambled. A plain text here would read as a broken stored form and
        // become the empty password, so it is refused instead; the legacy form is converted.
        dvr::UString const plain =
            value[0] == dvr::legacyPasswordMark ? decryptTraditionalRemoteProtocolPassword(value) : dvr::UString();
        // The mark alone is a legacy form of the empty password, so it is readable and clears the
        // password. A longer legacy text that decrypts to nothing is refused, and so is a text
        // without the mark, whose plain was left empty above.
        bool const readable = value[0] == dvr::legacyPasswordMark && (!plain.empty() || value.length() == 1);
        dvr::UString const stored = encryptPassword(plain);
        if (!readable || (stored.empty() && !plain.empty())) {
            wxLogError("The password of user %s was not changed: a password must be given in its scrambled form.",
                       getLoginName().getWX());
            return;
        }
        value = stored;
    }

    if (command.isIdent(dvr::US("group"))) {
        // The group the user leaves watches the change being made and announces its new membership.
        if (std::shared_ptr<dvrGroup> const previous = getGroup()) {
            settings->addObserver(previous.get(), DVR_NOTIFY_SETTING_CHANGE);
            previous->notify(DVR_NOTIFY_GROUP_CHANGED);
        }
        // The previous group had to be fetched before this store, because getGroup reads this very
        // setting and would afterwards find the new group.
        settings->setSn(identifier, value);
        // Announced once the new group is in place, so that listeners see the rights it gives.
        dvr::LoginState::s_globalPermissionChangeSignal.signal(this);
        return;
    }
    settings->setSn(identifier, value);
}

bool dvrUser::isAffectedByPermissionChangeOf(dvrObject const* object) const
{
    if (object == static_cast<dvrObject const*>(this))
        return true;
    // A raw address comparison is enough here: the group is never dereferenced, so a missing one
    // does no harm.
    std::shared_ptr<dvrGroup> const group = getGroup();
    return static_cast<dvrObject const*>(group.get()) == object;
}

dvrSharedObject<dvrUser> dvrUser::getLoggedIn(dvr::LoginState const& state)
{
    // The state holds the user weakly; the strong handle made here keeps the user alive for the
    // caller, and is empty once the user is gone.
    return state.user.getVal().get().dynamicCast<dvrUser>();
}

void dvrUser::setLoggedIn(dvr::LoginState& state, dvrSharedObject<dvrUser> const& user)
{
    state.user.setVal(dvrWeakSharedObject<dvr::LoginUser>(dvrSharedObject<dvr::LoginUser>(user)));
}

// The forced mode is tested first, so system work passes even when nobody is logged in on the
// thread.
bool dvrUser::callerIsAdministrator()
{
    dvr::LoginState const& state = dvr::LoginState::current();
    if (state.forceAdminMode)
        return true;
    dvrSharedObject<dvrUser> const user = getLoggedIn(state);
    return user && user->isAdmin();
}
