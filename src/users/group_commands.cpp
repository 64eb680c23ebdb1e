// Permission groups: the "set" lines they apply and what follows from them (implied rights, the select
// and deselect buttons, legacy camera grants), and the following of members who leave.
#include "users/group.h"

#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "tools/command.h"
#include "tools/string_conversion.h"
#include "users/legacy_camera_access_groups.h"

#include <algorithm>

namespace {

// Applies settings changes to a permission group and keeps everything derived from them in step. A
// command first goes through the base class; handleCommand then reads the settings back, adjusts
// implied rights, republishes the camera snapshot, refreshes the buttons and signals the change.
// The button helpers rely on the order of the settings: they walk from index to index and stop at
// the control that begins or ends a settings group, which this test recognises. Separately,
// receiveNotify watches the settings of users and reports when one moves to another group.
bool isGroupBoundary(dvrSetting const& setting)
{
    return setting.control_type == DVR_GROUP_BEGIN || setting.control_type == DVR_GROUP_END;
}

// The values a check-box list offers now (from its filler or its stored choices, with the stored
// items the filler no longer offers).
std::set<dvr::UString> offeredValues(dvrSettingSet const& set, unsigned index)
{
    dvr::ChoiceList choices;
    set.fillOptions(index, choices);
    std::set<dvr::UString> values;
    for (auto const& choice : choices)
        values.insert(choice.second);
    // The set is sorted and free of duplicates, which the inclusion test in updateSelectButtons
    // needs.
    return values;
}

} // namespace

void dvrGroup::handleCommand(dvrCommand const& command)
{
    // Must run first: the steps below read the new values from the settings, not from the command.
    dvrObject::handleCommand(command);
    dvrSettingSet& set = *getSettingSet();
    dvr::UString const& key = command.param[2];

    if (command.isType(dvr::US("int"))) {
        int const value = atoi(command.param[4]);
        // Recordings cannot be viewed without live video, nor errors acknowledged without seeing them.
        if (key == dvr::US("c_rec") && value != 0) {
            // The implication runs one way for each value: turning "c_rec" on turns "c_live" on,
            // but turning "c_rec" off leaves "c_live" as it is.
            set.setIn(dvr::US("c_live"), 1);
        } else if (key == dvr::US("c_live") && value == 0) {
            set.setIn(dvr::US("c_rec"), 0);
        } else if (key == dvr::US("c_acksystemerrors") && value != 0) {
            set.setIn(dvr::US("c_viewsystemerrors"), 1);
        } else if (key == dvr::US("c_viewsystemerrors") && value == 0) {
            set.setIn(dvr::US("c_acksystemerrors"), 0);
        } else if (key.startsWith(dvr::US("selectall_"))) {
            // An unknown button key gives a negative index, which setAll ignores.
            setAll(set.getNum(key), true);
        } else if (key.startsWith(dvr::US("deselectall_"))) {
            setAll(set.getNum(key), false);
        } else if (key.startsWith(dvr::US("group")) && value != 0) {
            // A legacy grant of older settings files: the cameras of a legacy access group.
            if (boost::optional<int> const number = dvr::tryFromString<int>(key.substr(5), dvr::g_CLocale)) {
                // A copy, so merging in the current cameras leaves the legacy table unchanged.
                // Grants add up: if "group3" stands for A and B and "group5" for B and C, both
                // lines together permit A, B and C.
                std::set<dvr::UString> cameras = dvr::legacyCameraAccessGroups[*number];
                dvrSharedObject<CameraSet const> const current = permittedCameras();
                cameras.insert(current->begin(), current->end());
                set.setS(dvr::US("permittedcameras"), dvrSetting::serializeList(cameras));
            }
        }
    }

    if (command.isType(dvr::US("string")) && key == dvr::US("permittedcameras")) {
        CameraSet cameras;
        // Parsed from the stored setting, so the snapshot matches what the base class kept.
        dvrSetting::deserializeList(set.getS(key), std::inserter(cameras, cameras.end()));
        publishPermittedCameras(std::move(cameras));
    }

    int const index = set.getNum(key);
    if (index >= 0)
        updateSelectButtons(index);

    // The display name and the default mark do not affect what members may do, so they raise no
    // permission change.
    if (key != dvr::US("name") && key != dvr::US("isdefault"))
        dvr::LoginState::s_globalPermissionChangeSignal.signal(this);
}

// Walks backwards from the given setting. With the select button at 10 and rights from 12 on,
// index 15 leads to 10; a setting outside such a group, like "name", gives -1.
int dvrGroup::findSelectButton(int index) const
{
    dvrSettingSet const& set = *getSettingSet();
    // The counter is signed so that it can pass below 0 and end the loop.
    for (int i = index; i >= 0; --i) {
        std::shared_ptr<dvrSetting const> const setting = set.get(static_cast<unsigned>(i));
        if (!setting || isGroupBoundary(*setting))
            return -1;
        if (setting->name().startsWith(dvr::US("selectall_")))
            return i;
    }
    return -1;
}

// Either button may be the start, since the rights follow both. Hidden rights and the number of
// days are neither check boxes nor lists, so they keep their values.
void dvrGroup::setAll(int index, bool select)
{
    if (index < 0)
        return;
    dvrSettingSet& set = *getSettingSet();
    // There is no upper bound in the loop head; a missing setting or the group's end stops it.
    for (unsigned i = static_cast<unsigned>(index) + 1;; ++i) {
        std::shared_ptr<dvrSetting const> const setting = set.get(i);
        if (!setting || isGroupBoundary(*setting))
            return;
        if (setting->control_type == DVR_CHECKBOX) {
            set.setI(i, select ? 1 : 0);
        } else if (setting->control_type == DVR_MULTICHOICE) {
            // Selecting stores every value on offer, deselecting an empty list.
            std::set<dvr::UString> const values = select ? offeredValues(set, i) : std::set<dvr::UString>();
            set.setS(i, dvrSetting::serializeList(values));
        }
    }
}

void dvrGroup::updateSelectButtons(int index)
{
    dvrSettingSet& set = *getSettingSet();
    int const button = findSelectButton(index);
    if (button < 0)
        return;
    // Stays true for a group with nothing to select, which then shows "Deselect all". The loop
    // stops at the first item found off.
    bool allSelected = true;
    for (unsigned i = static_cast<unsigned>(button) + 1; allSelected; ++i) {
        std::shared_ptr<dvrSetting const> const setting = set.get(i);
        if (!setting || isGroupBoundary(*setting))
            break;
        if (setting->control_type == DVR_CHECKBOX) {
            allSelected = setting->getI() != 0;
        } else if (setting->control_type == DVR_MULTICHOICE) {
            std::set<dvr::UString> const offered = offeredValues(set, i);
            std::set<dvr::UString> held;
            dvrSetting::deserializeList(setting->getS(), std::inserter(held, held.end()));
            // Both ranges must be sorted, which std::set ensures. Offered A and B with only A held
            // counts as not all selected.
            allSelected = std::includes(held.begin(), held.end(), offered.begin(), offered.end());
        }
    }
    // 10 is the length of "selectall_", so "selectall_tasks" yields "tasks".
    dvr::UString const groupKey = set.get(static_cast<unsigned>(button))->name().substr(10);
    set.setFlag(dvr::US("selectall_") + groupKey, DVR_SETTING_HIDDEN, allSelected ? 1 : 0);
    set.setFlag(dvr::US("deselectall_") + groupKey, DVR_SETTING_HIDDEN, allSelected ? 0 : 1);
}

void dvrGroup::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (flag != DVR_NOTIFY_SETTING_CHANGE)
        return;
    auto const* change = dynamic_cast<dvrChangedSetting const*>(data);
    // Only a changed text value of "group" that names another group counts as leaving. When a user
    // moves from A to B, A continues past this test, whereas B would return here.
    if (change == nullptr || (change->getChanges() & dvrChangedSetting::SVALUE) == 0 ||
        change->getName() != dvr::US("group") || change->getS() == getName())
        return;
    auto* const settings = dynamic_cast<dvrSettingSet*>(notifier);
    if (settings == nullptr)
        return;
    // The user left: stop observing it. (Observing again from inside this delivery is not possible;
    // a user who comes back registers its group again when it does.)
    settings->removeObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    notify(DVR_NOTIFY_GROUP_CHANGED);
}
