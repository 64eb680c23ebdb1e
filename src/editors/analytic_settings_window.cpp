// The least analytics object window.
#include "editors/analytic_settings_window.h"

#include "devices/analytics_object.h"

AnalyticSettingsWindow::AnalyticSettingsWindow(dvrSharedObject<analytics::BaseObject> const& object)
    : Window(dvr::US("analyticsettings")), m_object(object)
{
    addContent(object ? object->getLabel() : usa_(dvr::US("Analytics")), dvr::US("analyticsettings"));
    addText(usa_(dvr::US("The settings of this analytics object cannot be edited here yet.")), dvr::UString());
}

AnalyticSettingsWindow::~AnalyticSettingsWindow() = default;

dvrSharedObject<analytics::BaseObject> AnalyticSettingsWindow::object() const
{
    return m_object.get();
}
