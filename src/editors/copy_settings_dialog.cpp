// KCopySettingsDialog: the lists of settings and targets, their selections in order, and the copy.
#include "editors/copy_settings_dialog.h"

#include "devices/camera.h"
#include "editors/editor_texts.h"
#include "objects/object.h"
#include "objects/setting_set.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_multi_choice.h"
#include "window/window_text.h"

#include <algorithm>

namespace {

// Appends the choice id when selected, else removes its first occurrence.
void follow(std::vector<dvr::UString>& names, wxEvent const& event)
{
    // An event of another type leaves the selection as it is.
    auto const* const toggle = dynamic_cast<KWindowMultiChoiceEvent const*>(&event);
    if (toggle == nullptr)
        return;
    // The list keeps the order of selection: choosing a and b, then clearing a and choosing it
    // again, gives b, a. The copy later runs in that order.
    if (toggle->selected) {
        names.push_back(toggle->choiceId);
        return;
    }
    auto const found = std::find(names.begin(), names.end(), toggle->choiceId);
    if (found != names.end())
        names.erase(found);
}

// Builds two lines: the reason, then the count. For two cameras the second line ends in "to 2
// cameras in this system."
dvr::UString refusedNote(bool cameras, std::size_t count)
{
    char const* const first = cameras ? "Settings can only be copied to same type of cameras."
                                      : "Settings can only be copied to same type of devices.";
    dvr::UString const counted =
        cameras ? editors::plural("These settings can not be copied to %zu camera in this system.",
                                  "These settings can not be copied to %zu cameras in this system.", count)
                : editors::plural("These settings can not be copied to %zu device in this system.",
                                  "These settings can not be copied to %zu devices in this system.", count);
    // The number is put in by replacing the placeholder as plain text, so the translated sentence
    // is never used as a format string.
    std::string text = counted.getUTF8();
    std::size_t const at = text.find("%zu");
    // A translation without the placeholder is shown unchanged; 3 is the length of "%zu".
    if (at != std::string::npos)
        text.replace(at, 3, std::to_string(count));
    return WindowElement::usa_(dvr::UString::fromUTF8(first)) + dvr::US("\n") + dvr::UString::fromUTF8(text);
}

} // namespace

KCopySettingsDialog::KCopySettingsDialog(std::vector<dvrSetting> const& settings, Objects const& targets,
                                         Objects const& refused)
    : Window(dvr::US("copysettingsdialogs"), usa_(dvr::US("Copy settings")), {600, 480}), m_settings(settings),
      m_targets(targets)
{
    addContent({}, dvr::US("copysettings"));
    WindowRow* const row = addRow({});

    WindowList* const settingsList = row->addList({}, 280);
    settingsList->addText(usa_(dvr::US("Copy settings:")), {});
    m_settingsChoice = new WindowMultiChoice(this, dvr::US("settingstobecopied"));
    m_settingsChoice->setShowSelectAllButton(true);
    // The choice id is the setting's name, the key by which checkedSettings finds the setting
    // again.
    for (dvrSetting const& setting : m_settings)
        m_settingsChoice->addChoice({setting.name(), setting.label, false});
    m_settingsChoice->Bind(wxEventTypeTag<wxEvent>(KEVT_MULTICHOICE_CHANGED),
                           &KCopySettingsDialog::onSelectedSettingChanged, this);
    settingsList->addChild(m_settingsChoice, Append);

    WindowList* const targetsList = row->addList({}, 280);
    targetsList->addText(usa_(dvr::US("To cameras:")), {});
    m_targetsChoice = new WindowMultiChoice(this, dvr::US("targetobjects"));
    m_targetsChoice->setShowSelectAllButton(true);
    // Here the object's name is the id and the label is what the user reads; checkedTargets looks
    // the target up by that name.
    for (dvrSharedObject<dvrObject> const& target : m_targets)
        m_targetsChoice->addChoice({target->getName(), target->getLabel(), false});
    m_targetsChoice->Bind(wxEventTypeTag<wxEvent>(KEVT_MULTICHOICE_CHANGED),
                          &KCopySettingsDialog::onSelectedTargetChanged, this);
    targetsList->addChild(m_targetsChoice, Append);

    // Refused objects are only counted in a note; they never become choices.
    if (!refused.empty()) {
        // The first target decides the wording for all, since the targets are of one type. Testing
        // for an empty list first keeps front() valid.
        bool const cameras =
            !m_targets.empty() && dynamic_cast<dvrCamera const*>(m_targets.front().operator->()) != nullptr;
        addLineBreak();
        addList({}, -1)->addText(refusedNote(cameras, refused.size()), {});
    }

    WindowRow* const buttons = addRow({});
    buttons->buttonRow = true;
    m_copyButton = buttons->addButton(dvr::US("copysettingsbutton"), usa_(dvr::US("Copy settings")));
    buttons->addButton(dvr::US("cancel"), usa_(dvr::US("Cancel")))->setControlType(WindowButton::Close);
    // Nothing is selected yet, and updateCopyButton runs only when a selection changes, so the
    // initial state has to be set here.
    m_copyButton->setDisabled(true);
    m_copyButton->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &KCopySettingsDialog::onCopySettingsClicked, this);
}

KCopySettingsDialog::~KCopySettingsDialog() = default;

Window::AccessRights KCopySettingsDialog::rightsRequired() const
{
    return {Setup};
}

// Walks the selected names, not the held settings, because the result has to follow the order of
// selection.
std::vector<dvrSetting> KCopySettingsDialog::checkedSettings() const
{
    std::vector<dvrSetting> checked;
    for (dvr::UString const& name : m_selectedSettings) {
        auto const found = std::find_if(m_settings.begin(), m_settings.end(),
                                        [&](dvrSetting const& setting) { return setting.name() == name; });
        // A name that no held setting has is left out instead of leaving a gap.
        if (found != m_settings.end())
            checked.push_back(*found);
    }
    return checked;
}

// Works as checkedSettings does, over the target handles; the returned handles keep the objects
// alive for the caller.
KCopySettingsDialog::Objects KCopySettingsDialog::checkedTargets() const
{
    Objects checked;
    for (dvr::UString const& name : m_selectedTargets) {
        auto const found =
            std::find_if(m_targets.begin(), m_targets.end(),
                         [&](dvrSharedObject<dvrObject> const& target) { return target->getName() == name; });
        if (found != m_targets.end())
            checked.push_back(*found);
    }
    return checked;
}

void KCopySettingsDialog::onSelectedSettingChanged(wxEvent& event)
{
    // The selection has to be brought up to date first, as updateCopyButton reads it.
    follow(m_selectedSettings, event);
    updateCopyButton();
}

void KCopySettingsDialog::onSelectedTargetChanged(wxEvent& event)
{
    follow(m_selectedTargets, event);
    updateCopyButton();
}

void KCopySettingsDialog::updateCopyButton()
{
    // Both lists must have a selection; clearing the last entry of either disables the button
    // again.
    m_copyButton->setDisabled(m_selectedSettings.empty() || m_selectedTargets.empty());
}

// The close request only reaches the page; the copy runs on within this handler. Targets without a
// setting set, settings a target lacks and settings of no value are passed over silently.
void KCopySettingsDialog::onCopySettingsClicked(wxEvent&)
{
    requestClose();
    // Worked out once before the loops, so each setting goes to the same targets, and the handles
    // hold them until the handler ends.
    Objects const targets = checkedTargets();
    // Settings form the outer loop: with settings s1, s2 and targets t1, t2 the order is s1 to t1,
    // s1 to t2, s2 to t1, s2 to t2.
    for (dvrSetting const& setting : checkedSettings()) {
        for (dvrSharedObject<dvrObject> const& target : targets) {
            dvrSettingSet* const set = target->getSettingSet();
            // Asked again for each setting and target, so a right lost during the copy stops the
            // remaining writes to that target. The null test comes first and spares the rights
            // check.
            if (set == nullptr || !editors::mayAdjustSettingsOf(*target))
                continue;
            // The value type chooses the getter and the setter together; a setting that is neither
            // integer nor string is not written.
            if (setting.value_type == DVR_VALUE_INT)
                set->setI(setting.name(), setting.getI());
            else if (setting.value_type == DVR_VALUE_STRING)
                set->setS(setting.name(), setting.getS());
        }
    }
}
