// The choices of a Setting condition: watchable settings and owner selects.
#include "editors/rule_setting_choices.h"

#include "objects/setting_set.h"
#include "users/global_state.h"

#include <array>

// Fills the selects with which a rule's Setting condition picks what it watches.
// settingSetNamesChoices walks a setting set and keeps the name and label of the settings that
// pass its filter. selectForOwnerType maps the owner type text to a select and uses that list only
// for the global settings; the other owner types get theirs from WindowSelect's own factories.
std::vector<WindowSelect::Choice> settingSetNamesChoices(dvrSettingSet const& set)
{
    static std::array<char const*, 5> const excluded = {"fp_label", "camwinaspect", "fp_camdisplay", "pltopic0",
                                                        "pltopic1"};
    std::vector<WindowSelect::Choice> choices;
    unsigned const count = set.getCount();
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<dvrSetting const> const setting = set.get(i);
        if (setting == nullptr || (setting->flags & DVR_SETTING_REALTIME) != 0 ||
            setting->control_type == DVR_GROUP_BEGIN || setting->control_type == DVR_GROUP_END ||
            setting->control_type == DVR_LABEL || setting->name().empty() || setting->label.empty())
            continue;
        bool skip = false;
        // Whole names are compared, so "pltopic0" is dropped while a name such as "pltopic01"
        // would stay.
        for (char const* name : excluded)
            skip = skip || setting->name() == dvr::UString::fromUTF8(name);
        if (!skip)
            choices.push_back({setting->name(), setting->label, false});
    }
    return choices;
}

WindowSelect* selectForOwnerType(WindowElement* parent, dvr::UString const& id, dvr::UString const& type,
                                 dvr::UString* ownerId)
{
    if (type == dvr::US("global")) {
        auto* const select = new WindowSelect(parent, id);
        // Without global settings the caller still gets a select, only without choices, rather
        // than the null of an unknown type.
        if (dvrSettingSet const* const globals = dvr::globalState().globalSettings())
            select->setChoices(settingSetNamesChoices(*globals));
        return select;
    }
    if (type == dvr::US("device"))
        return WindowSelect::devicesSelect(parent, id, 0, ownerId);
    if (type == dvr::US("camera"))
        return WindowSelect::camerasSelect(parent, id, false, ownerId);
    if (type == dvr::US("user"))
        return WindowSelect::usersSelect(parent, id, ownerId);
    return nullptr;
}
