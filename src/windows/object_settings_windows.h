// ButtonSettingsWindow and CounterSettingsWindow: the settings of one push button and one counter.
//
// FIXME: least forms: each window carries its id and title with one line saying what it is for; the
// system windows give them the object's settings.
#pragma once

#include "runtime/shared_object.h"
#include "window/window.h"

class dvrCounter;
class dvrInternalButton;

// Each is made by the settings menu on the page's thread and owned by the page that opens it; neither
// states a right.
class ButtonSettingsWindow : public Window {
public:
    explicit ButtonSettingsWindow(dvrSharedObject<dvrInternalButton> const& button);
    ~ButtonSettingsWindow() override;

    dvrSharedObject<dvrInternalButton> const& button() const { return m_button; }

private:
    dvrSharedObject<dvrInternalButton> const m_button;
};

class CounterSettingsWindow : public Window {
public:
    explicit CounterSettingsWindow(dvrSharedObject<dvrCounter> const& counter);
    ~CounterSettingsWindow() override;

    dvrSharedObject<dvrCounter> const& counter() const { return m_counter; }

private:
    dvrSharedObject<dvrCounter> const m_counter;
};
