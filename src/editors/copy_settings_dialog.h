// KCopySettingsDialog: the dialog that copies chosen settings of one camera or device to chosen
// objects of the same type.
#pragma once

#include "objects/setting.h"
#include "runtime/shared_object.h"
#include "window/window.h"

#include <vector>

class WindowButton;
class WindowMultiChoice;
class dvrObject;

// Made by the settings set editor's copy button with copies of the copyable settings of one group
// (their values as they were then), the objects that can take them and those of the same kind that
// cannot, and handed to the page with requestDialog, which owns it. Needs "c_setup". Two multi-choice
// lists (settings, targets) and a copy button, enabled while both have a selection; the copy applies
// each selected setting, in the order selected, to each selected target, in the order selected,
// through the target's setting set (with its "set" command). A target the login may no longer see or
// adjust when the copy runs is passed over. Page thread only; the handles keep the targets alive.
class KCopySettingsDialog : public Window {
public:
    using Objects = std::vector<dvrSharedObject<dvrObject>>;

    // targets must not be empty.
    KCopySettingsDialog(std::vector<dvrSetting> const& settings, Objects const& targets, Objects const& refused);
    ~KCopySettingsDialog() override;

    AccessRights rightsRequired() const override;

    // For each selected name in the order selected, a copy of the first held setting of that name, or
    // the first held target whose name it is; names without a match give nothing.
    std::vector<dvrSetting> checkedSettings() const;
    Objects checkedTargets() const;

    void onSelectedSettingChanged(wxEvent& event);
    void onSelectedTargetChanged(wxEvent& event);
    void onCopySettingsClicked(wxEvent& event);

private:
    void updateCopyButton();

    std::vector<dvrSetting> const m_settings;
    Objects const m_targets;
    WindowMultiChoice* m_settingsChoice = nullptr;
    WindowMultiChoice* m_targetsChoice = nullptr;
    WindowButton* m_copyButton = nullptr;
    std::vector<dvr::UString> m_selectedSettings;
    std::vector<dvr::UString> m_selectedTargets;
};
