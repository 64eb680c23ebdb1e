// ButtonSettingsWindow and CounterSettingsWindow: the settings of one push button and one counter.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "window/window.h"

class dvrCounter;
class dvrInternalButton;
class dvrObject;

// The page window of one object of the core, with the object's name as its id: its settings in the
// settings editor under its label as it was when the window was made, and "Remove...", which asks
// first ("confirmuserremove") and then removes it with the console line "del <name>" under the page's
// login, which the console checks. Holds the object weakly: once it is gone "Remove..." does nothing
// and a standing "Yes" only closes. Empty when the object is gone when the window is made. Made by the
// settings menu on the page's thread and owned by the page that opens it; states no right.
class ObjectSettingsWindow : public Window {
public:
    ~ObjectSettingsWindow() override;

    // The object; empty once it is gone.
    dvrSharedObject<dvrObject> object() const;

protected:
    // question and notice are catalogue formats filled with the quoted label.
    ObjectSettingsWindow(dvrSharedObject<dvrObject> const& object, char const* question, char const* notice);

private:
    void onRemoveClicked(wxEvent& event);
    void onRemoveConfirmed(wxEvent& event);

    dvrWeakSharedObject<dvrObject> const m_object;
    char const* const m_question;
    char const* const m_notice;
};

// Asks "Remove button %s?" and tells "Button %s removed successfully.".
class ButtonSettingsWindow : public ObjectSettingsWindow {
public:
    explicit ButtonSettingsWindow(dvrSharedObject<dvrInternalButton> const& button);
    ~ButtonSettingsWindow() override;
};

// Asks "Remove counter %s?" and tells "Counter %s removed successfully.".
class CounterSettingsWindow : public ObjectSettingsWindow {
public:
    explicit CounterSettingsWindow(dvrSharedObject<dvrCounter> const& counter);
    ~CounterSettingsWindow() override;
};
