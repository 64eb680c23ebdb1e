// AnalyticSettingsWindow: the object's settings editor and its removal.
#include "editors/analytic_settings_window.h"

#include "devices/analytics_object.h"
#include "editors/editor_factories.h"
#include "objects/core_services.h"
#include "tools/command.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"

namespace {

// One constant for both the offer of the button and the check on the click, so the two cannot
// drift apart.
dvr::UString const removeRight = dvr::US("c_camsetup");

} // namespace

AnalyticSettingsWindow::AnalyticSettingsWindow(dvrSharedObject<analytics::BaseObject> const& object)
    : Window(dvr::US("analyzersettings")), m_object(object)
{
    // An empty handle must not be dereferenced below; the window then stays without content and
    // object() gives an empty handle.
    if (!object.isValid())
        return;
    WindowContent* const area = addContent(object->getLabel(), dvr::UString());
    area->setIcon(dvr::US("/images/analyzer.png"));
    WindowList* const list = area->addList(dvr::UString(), -1);
    if (dvr::loginHasRights(removeRight))
        list->addButton(dvr::US("remove"), usa_(dvr::US("Remove analyzer")))
            ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &AnalyticSettingsWindow::onRemoveClicked, this);
    // An object without a setting set still gets its page, with at most the remove button on it.
    if (dvrSettingSet* const settings = object->getSettingSet())
        addSettingSet(*list, settings, dvr::UString());
}

AnalyticSettingsWindow::~AnalyticSettingsWindow() = default;

dvrSharedObject<analytics::BaseObject> AnalyticSettingsWindow::object() const
{
    return m_object.get();
}

void AnalyticSettingsWindow::onRemoveClicked(wxEvent&)
{
    // The button was offered for the rights of the login when the page was built; they may be gone.
    if (dvr::loginHasRights(removeRight)) {
        // The strong handle keeps the object alive until the command has run, even when the
        // deletion drops the other handles to it.
        if (dvrSharedObject<analytics::BaseObject> const object = m_object.get()) {
            dvrCommand command(dvr::US("del"));
            command << object->getName();
            dvr::coreServices().runCommand(command);
        }
    }
    // Asked for in every case, also when the right or the object was gone and nothing was deleted.
    requestClose();
}
