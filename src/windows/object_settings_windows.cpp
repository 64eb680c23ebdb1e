// The least button and counter windows.
#include "windows/object_settings_windows.h"

#include "devices/counter.h"
#include "devices/internal_button.h"

ButtonSettingsWindow::ButtonSettingsWindow(dvrSharedObject<dvrInternalButton> const& button)
    : Window(dvr::US("buttonsettings")), m_button(button)
{
    addContent(button ? button->getLabel() : usa_(dvr::US("Buttons")), dvr::US("buttonsettings"));
    addText(usa_(dvr::US("The settings of this button cannot be edited here yet.")), dvr::UString());
}

ButtonSettingsWindow::~ButtonSettingsWindow() = default;

CounterSettingsWindow::CounterSettingsWindow(dvrSharedObject<dvrCounter> const& counter)
    : Window(dvr::US("countersettings")), m_counter(counter)
{
    addContent(counter ? counter->getLabel() : usa_(dvr::US("Counters")), dvr::US("countersettings"));
    addText(usa_(dvr::US("The settings of this counter cannot be edited here yet.")), dvr::UString());
}

CounterSettingsWindow::~CounterSettingsWindow() = default;
