// AnalyticSettingsWindow: the page of one video analytics object: its settings and "Remove analyzer".
#pragma once

#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "window/window.h"

namespace analytics {
class BaseObject;
}

// Made by the settings menu on the page's thread and owned by the page that opens it; id
// "analyzersettings". Holds the object weakly: the window never keeps it alive, and an object gone
// before the window was built leaves the page empty. States no right; the remove button is shown to
// a login holding "c_camsetup", which the click checks again.
class AnalyticSettingsWindow : public Window {
public:
    explicit AnalyticSettingsWindow(dvrSharedObject<analytics::BaseObject> const& object);
    ~AnalyticSettingsWindow() override;

    // The object; empty once it is gone.
    dvrSharedObject<analytics::BaseObject> object() const;

    // Deletes the object (console "del" with its name) when it still exists, then asks to be closed.
    void onRemoveClicked(wxEvent& event);

private:
    dvrWeakSharedObject<analytics::BaseObject> const m_object;
};
