// The button and counter windows: their settings editor and the removal through the console.
#include "windows/object_settings_windows.h"

#include "devices/counter.h"
#include "devices/internal_button.h"
#include "editors/editor_factories.h"
#include "objects/core_services.h"
#include "objects/object.h"
#include "text/message_text.h"
#include "tools/command.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "windows/confirm_dialog.h"

ObjectSettingsWindow::ObjectSettingsWindow(dvrSharedObject<dvrObject> const& object, char const* question,
                                           char const* notice)
    : Window(object ? object->getName() : dvr::UString()), m_object(object), m_question(question), m_notice(notice)
{
    dvrSharedObject<dvrObject> const shown = m_object.get();
    if (!shown)
        return;
    WindowContent* const area = addContent(shown->getLabel(), dvr::UString());
    addButton(dvr::US("remove"), usa_(dvr::US("Remove...")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &ObjectSettingsWindow::onRemoveClicked, this);
    addLineBreak();
    addSettingSet(*area, shown->getSettingSet(), dvr::UString());
}

ObjectSettingsWindow::~ObjectSettingsWindow() = default;

dvrSharedObject<dvrObject> ObjectSettingsWindow::object() const
{
    return m_object.get();
}

void ObjectSettingsWindow::onRemoveClicked(wxEvent&)
{
    dvrSharedObject<dvrObject> const shown = m_object.get();
    if (!shown)
        return;
    auto* const dialog = new ConfirmDialog(
        dvr::US("confirmuserremove"),
        dvr::UString::format(usa_(dvr::UString::fromASCII(m_question)), dvr::quote(shown->getLabel())), dvr::UString());
    dialog->Bind(wxEventTypeTag<wxEvent>(KEVT_CONFIRMED), &ObjectSettingsWindow::onRemoveConfirmed, this);
    requestDialog(dialog);
}

void ObjectSettingsWindow::onRemoveConfirmed(wxEvent&)
{
    if (dvrSharedObject<dvrObject> const shown = m_object.get()) {
        dvrCommand command(dvr::US("del"));
        command << shown->getName();
        dvr::coreServices().runCommand(command);
        requestPositiveNotice(
            dvr::UString::format(usa_(dvr::UString::fromASCII(m_notice)), dvr::quote(shown->getLabel())));
    }
    requestClose();
}

ButtonSettingsWindow::ButtonSettingsWindow(dvrSharedObject<dvrInternalButton> const& button)
    : ObjectSettingsWindow(dvrSharedObject<dvrObject>(button), "Remove button %s?", "Button %s removed successfully.")
{
}

ButtonSettingsWindow::~ButtonSettingsWindow() = default;

CounterSettingsWindow::CounterSettingsWindow(dvrSharedObject<dvrCounter> const& counter)
    : ObjectSettingsWindow(dvrSharedObject<dvrObject>(counter), "Remove counter %s?",
                           "Counter %s removed successfully.")
{
}

CounterSettingsWindow::~CounterSettingsWindow() = default;
