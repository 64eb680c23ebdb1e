// AnalyticSettingsWindow: the settings of one analytics object.
//
// FIXME: least form: the window carries its id and title with one line saying what it is for; the
// settings editors give it the object's settings and its camera area.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "window/window.h"

namespace analytics {
class BaseObject;
}

// Made by the settings menu on the page's thread and owned by the page that opens it. Holds the
// object weakly, so an object removed meanwhile leaves the window with nothing. States no right.
class AnalyticSettingsWindow : public Window {
public:
    explicit AnalyticSettingsWindow(dvrSharedObject<analytics::BaseObject> const& object);
    ~AnalyticSettingsWindow() override;

    // The object; empty once it is gone.
    dvrSharedObject<analytics::BaseObject> object() const;

private:
    dvrWeakSharedObject<analytics::BaseObject> const m_object;
};
