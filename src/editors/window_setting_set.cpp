// WindowSettingSet: the tabs, boxes and rows of a setting set, their visibility and the copy button.
#include "editors/window_setting_set.h"

#include "database/database_rights.h"
#include "editors/copy_settings_dialog.h"
#include "editors/editor_factories.h"
#include "editors/editor_texts.h"
#include "editors/window_setting.h"
#include "objects/object.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "runtime/service.h"
#include "tools/string_conversion.h"
#include "users/directory.h"
#include "users/user.h"
#include "window/window.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"

#include <boost/uuid/uuid_io.hpp>

#include <vector>

namespace {

// Counts every entry as shown that may ever be shown: hidden ones, those switched off by their
// dependency and those for administrators only; the containing group is not asked.
constexpr int everShown = dvrSettingSet::SHOW_ADVANCED | dvrSettingSet::SHOW_HIDDEN |
                          dvrSettingSet::IGNORE_DEPENDENCIES | dvrSettingSet::IGNORE_CONTAINING_GROUP |
                          dvrSettingSet::SHOW_ADMIN_ONLY;
// Stops the build when a renumbered flag changes the combined mask.
static_assert(everShown == 173);

dvr::UString newGroupId()
{
    // A fresh random id for each group, so groups of the same name do not collide; the ids differ
    // after every build.
    return dvr::UString::fromASCII(boost::uuids::to_string(dvrObject::generateUUID()));
}

// Whether the list holds no row that is shown.
bool allRowsHidden(WindowElementContainer const& list)
{
    // An empty list counts as hidden too, since no child contradicts it.
    for (WindowElement const* const child : list.children())
        if (!child->isHidden())
            return false;
    return true;
}

// The objects the settings of owner may be copied to: those the login may adjust; the others, and
// those of the same kind that cannot take them, are refused.
void copyTargets(dvrObject const* owner, KCopySettingsDialog::Objects& targets, KCopySettingsDialog::Objects& refused)
{
    // Without an owner both lists stay empty, which disables the copy button and makes a click on
    // it do nothing.
    if (owner == nullptr)
        return;
    KCopySettingsDialog::Objects compatible;
    dvr::directory().copyCompatibleObjects(*owner, compatible, refused);
    // The directory has already put the incompatible objects into refused; compatible ones the
    // login may not adjust join them there.
    for (dvrSharedObject<dvrObject> const& object : compatible)
        (editors::mayAdjustSettingsOf(*object) ? targets : refused).push_back(object);
}

} // namespace

WindowSettingSet::WindowSettingSet(WindowElement* parent, dvrSettingSet* set, dvr::UString const& group)
    : WindowContent(parent, dvr::US("settingset-") + set->getID(), {}), m_set(set), m_group(group)
{
    borderless = true;
    set->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    set->addObserver(this, DVR_NOTIFY_DESTROYED);
    // The set can be destroyed on another thread, whose notice waits for this lock before it
    // clears m_set; build uses the pointer throughout.
    std::lock_guard const lock(m_lock);
    build();
}

WindowSettingSet::~WindowSettingSet()
{
    // No further notice should find the object half destroyed, so this comes before the members
    // go. m_rows merely points at rows that their lists own.
    detachNotifiers();
    m_rows.clear();
}

int WindowSettingSet::userMask()
{
    dvr::LoginState& login = dvr::LoginState::current();
    dvr::DatabaseRights* const rights = dvr::installedService<dvr::DatabaseRights>();
    bool admin = login.forceAdminMode || (rights != nullptr && rights->isGodMode());
    if (!admin) {
        // The local shared object keeps the account alive while it is asked. Without a user, or
        // with a login that is no dvrUser, the cast gives null and the login counts as no
        // administrator.
        dvrSharedObject<dvr::LoginUser> const user = login.user.getVal().get();
        auto const* const account = dynamic_cast<dvrUser const*>(user.operator->());
        admin = account != nullptr && account->isAdmin();
    }
    // Neither mask includes hidden settings or ignores dependencies, so both stay out of sight
    // even for administrators.
    return admin ? dvrSettingSet::SHOW_ADVANCED | dvrSettingSet::SHOW_ADMIN_ONLY : dvrSettingSet::SHOW_ADVANCED;
}

void WindowSettingSet::build()
{
    dvrSettingSet& set = *m_set;
    int begin = 0;
    int end = static_cast<int>(set.getCount());
    if (!m_group.empty()) {
        // A named group limits the range to its members, without its two markers, so it gets no
        // tab of its own: with the markers at 4 and 9, entries 5 to 8 are built. A name that is
        // unknown or no group leaves the whole set.
        int const g = set.getNum(m_group);
        std::shared_ptr<dvrSetting const> const entry = g >= 0 ? set.get(static_cast<unsigned>(g)) : nullptr;
        if (entry != nullptr && entry->control_type == DVR_GROUP_BEGIN) {
            begin = g + 1;
            end = set.getGroupEnd(g);
        }
    }
    int const mask = userMask();
    std::vector<WindowContent*> boxes;
    // The two stacks move together, with lists one entry ahead: its first list belongs to this
    // element and takes the settings outside any group, so lists.back() is valid even when no box
    // is open.
    std::vector<WindowList*> lists{addList({}, -1)};
    WindowTabArea* tabs = nullptr;
    for (int i = begin; i < end; ++i) {
        std::shared_ptr<dvrSetting> const entry = set.get(static_cast<unsigned>(i));
        if (entry == nullptr)
            continue;
        // A group that can't ever be shown is skipped whole: with its markers at 4 and 9, i
        // becomes 9 and the loop goes on at 10, so its end marker does not close a box that was
        // not opened.
        if (!set.isVisible(static_cast<unsigned>(i), everShown)) {
            if (entry->control_type == DVR_GROUP_BEGIN)
                i = set.getGroupEnd(i);
            continue;
        }
        // A setting declared again further on (a driver's own form of a common one) is edited in its
        // last place only, where its name leads: two rows of one name would share one element id.
        if (entry->control_type != DVR_GROUP_BEGIN && entry->control_type != DVR_GROUP_END &&
            set.getNum(entry->name()) != i)
            continue;
        if (entry->control_type == DVR_GROUP_BEGIN) {
            dvr::UString const groupId = newGroupId();
            WindowContent* box = nullptr;
            // A group at the top level becomes a tab, which carries the label, so its box has
            // none. A group inside another becomes a labelled box in the box around it.
            if (boxes.empty()) {
                if (tabs == nullptr)
                    tabs = addTabArea(dvr::US("tabs"));
                WindowTab* const tab = tabs->addTab(groupId + dvr::US("-tab"), entry->label, Append);
                box = new WindowContent(tab, groupId, {});
                tab->addChild(box, Append);
            } else {
                box = new WindowContent(boxes.back(), groupId, entry->label);
                boxes.back()->addChild(box, Append);
            }
            boxes.push_back(box);
            lists.push_back(box->addList({}, -1));
        } else if (entry->control_type == DVR_GROUP_END) {
            if (boxes.empty())
                continue;
            WindowContent* const box = boxes.back();
            WindowList* const list = lists.back();
            boxes.pop_back();
            lists.pop_back();
            // Taken before addCopyButton puts a second list into the box. A box that also holds
            // nested groups has more children and is neither deleted nor hidden here.
            bool const onlyTheList = box->children().size() == 1;
            if (list->children().empty() && onlyTheList) {
                // The box leaves its container before it is deleted, so the container keeps no
                // pointer to it; the stacks have let go of it above.
                if (auto* const holder = dynamic_cast<WindowElementContainer*>(box->parent()))
                    holder->removeChild(box);
                delete box;
                continue;
            }
            if (onlyTheList && allRowsHidden(*list))
                box->setHidden(true);
            std::shared_ptr<dvrSetting const> const groupBegin = set.get(static_cast<unsigned>(set.getGroupBegin(i)));
            if (groupBegin != nullptr && (groupBegin->flags & DVR_SETTING_COPYABLE) != 0)
                addCopyButton(box, i);
        } else {
            WindowSetting* const row = addSetting(*lists.back(), m_set, entry.get());
            // The key is the setting's address, which updateVisibility gets again from the set to
            // find the row.
            m_rows[entry.get()] = row;
            // Such a row is built but hidden, so updateVisibility can show it without a rebuild
            // once a flag or a dependency changes.
            if (!set.isVisible(entry->name(), mask))
                row->setHidden(true);
        }
    }
}

void WindowSettingSet::addCopyButton(WindowContent* box, int endIndex)
{
    // The index of the group's end marker is part of the id, as in "copysettings-9";
    // onCopySettingsClicked reads it back to find the group.
    WindowButton* const button = box->addList({}, -1)->addRow({})->addButton(
        dvr::UString::fromUTF8("copysettings-" + std::to_string(endIndex)), usa_(dvr::US("Copy settings...")));
    button->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &WindowSettingSet::onCopySettingsClicked, this);
    KCopySettingsDialog::Objects targets;
    KCopySettingsDialog::Objects refused;
    copyTargets(m_set->getObject(), targets, refused);
    if (targets.empty())
        button->setDisabled(true);
}

// Shows or hides the row at index and, for a group, the rows of all its members. The index is a
// reference because a group moves it to its end marker, so that the caller's loop does not visit
// the members twice.
void WindowSettingSet::updateVisibility(dvrSettingSet const* set, int& index)
{
    std::lock_guard const lock(m_lock);
    // The address is compared before the set is used: this may run from a posted call after the
    // set was destroyed, when m_set is already null.
    if (set == nullptr || set != m_set || index < 0)
        return;
    std::shared_ptr<dvrSetting const> const entry = set->get(static_cast<unsigned>(index));
    if (entry == nullptr)
        return;
    auto const found = m_rows.find(entry.get());
    if (found != m_rows.end()) {
        WindowSetting* const row = found->second;
        auto* const list = dynamic_cast<WindowList*>(row->parent());
        // For a row outside any group the list's parent is this element itself, so box then means
        // the whole editor.
        auto* const box = list != nullptr ? dynamic_cast<WindowContent*>(list->parent()) : nullptr;
        if (box == nullptr)
            return;
        if (set->isVisible(entry->name(), userMask())) {
            if (row->isHidden())
                row->setHidden(false);
            if (box->isHidden())
                box->setHidden(false);
        } else if (!row->isHidden()) {
            row->setHidden(true);
            if (box->children().size() == 1 && allRowsHidden(*list))
                box->setHidden(true);
        }
    }
    if (entry->control_type == DVR_GROUP_BEGIN) {
        int const groupEnd = set->getGroupEnd(index);
        // With a group from 4 to 9 and a nested one from 6 to 8, the call for 6 handles 7 and
        // leaves index at 8; the loop then reaches 9 and stops.
        for (index = index + 1; index < groupEnd; ++index)
            updateVisibility(set, index);
        index = groupEnd;
    }
}

void WindowSettingSet::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (flag == DVR_NOTIFY_DESTROYED) {
        std::lock_guard const lock(m_lock);
        if (notifier != static_cast<dvrNotifier*>(m_set))
            return;
        // Cleared at once on the announcing thread, so no later call uses the set; the rows are
        // page elements and are removed by the posted call.
        m_set = nullptr;
        call([this] {
            clearLater();
            m_rows.clear();
            onModified({});
        });
        return;
    }
    auto const* const change = dynamic_cast<dvrChangedSetting const*>(data);
    auto const* const set = dynamic_cast<dvrSettingSet const*>(notifier);
    if (flag != DVR_NOTIFY_SETTING_CHANGE || change == nullptr || set == nullptr)
        return;
    dvr::UString const name = change->getName();
    if ((change->getChanges() & dvrChangedSetting::FLAGS) != 0) {
        // The index is looked up here, while the set is sure to exist. The posted call passes the
        // pointer on for comparison, and copies the index because updateVisibility changes it.
        int const at = set->getNum(name);
        call([this, set, at] {
            int index = at;
            updateVisibility(set, index);
        });
    }
    if ((change->getChanges() & (dvrChangedSetting::SVALUE | dvrChangedSetting::IVALUE)) != 0 &&
        set->hasDependants(name))
        call([this, set, name] { updateDependants(set, name); });
}

void WindowSettingSet::updateDependants(dvrSettingSet const* set, dvr::UString const& name)
{
    std::lock_guard const lock(m_lock);
    if (set == nullptr || set != m_set)
        return;
    int const count = static_cast<int>(set->getCount());
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<dvrSetting const> const entry = set->get(static_cast<unsigned>(i));
        // Passing i by reference lets a dependent group carry the loop past its members.
        if (entry != nullptr && entry->depend.name == name)
            updateVisibility(set, i);
    }
}

// Nothing happens for an id that does not read, a set gone or an index past its end, a group with
// nothing to copy or an owner without targets.
void WindowSettingSet::onCopySettingsClicked(wxEvent& event)
{
    auto const* const click = dynamic_cast<KWindowElementEvent const*>(&event);
    if (click == nullptr)
        return;
    std::string const id = click->elementId().getUTF8();
    std::size_t const dash = id.find('-');
    // "copysettings-9" gives 9; the C locale keeps the reading independent of the system's number
    // format.
    boost::optional<int> const index =
        dash == std::string::npos
            ? boost::none
            : dvr::tryFromString<int>(dvr::UString::fromUTF8(id.substr(dash + 1)), dvr::g_CLocale);
    if (!index)
        return;
    std::lock_guard const lock(m_lock);
    if (m_set == nullptr || *index < 0 || static_cast<unsigned>(*index) >= m_set->getCount())
        return;
    std::vector<dvrSetting> collected;
    int const from = m_set->getGroupBegin(*index);
    int const to = m_set->getGroupEnd(*index);
    for (int i = from; i < to; ++i) {
        std::shared_ptr<dvrSetting const> const entry = m_set->get(static_cast<unsigned>(i));
        // The mask is the same for every login, so settings for administrators are not copied even
        // by one, nor are those hidden or switched off by a dependency.
        if (entry == nullptr || !m_set->isVisible(static_cast<unsigned>(i), dvrSettingSet::SHOW_ADVANCED) ||
            entry->value_type == DVR_VALUE_NONE || (entry->flags & DVR_SETTING_NOSAVE) != 0 ||
            entry->control_type == DVR_HIDDEN)
            continue;
        collected.push_back(*entry);
    }
    // Worked out again at the click, since objects and rights may have changed since the button
    // was made.
    KCopySettingsDialog::Objects targets;
    KCopySettingsDialog::Objects refused;
    copyTargets(m_set->getObject(), targets, refused);
    Window* const owner = window();
    if (collected.empty() || targets.empty() || owner == nullptr)
        return;
    owner->requestDialog(new KCopySettingsDialog(collected, targets, refused));
}
