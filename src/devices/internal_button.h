// dvrInternalButton: a software button that rules and windows press.
#pragma once

#include "objects/object.h"

#include <atomic>

// A listed object of type "internalbutton", made by "add internalbutton <id>". Pressing it is an
// input that rules can wait for.
//
// FIXME: the device model completes the button (its state signal and the rule conditions that
// read it); until then a press is only counted.
//
// Any thread may press it.
class dvrInternalButton : public dvrObject {
public:
    dvrInternalButton();

    dvr::UString getType() const override;

    // Presses the button once.
    virtual void press();

    // How often the button has been pressed since it was made.
    int getPressCount() const { return m_presses.load(); }

private:
    std::atomic<int> m_presses = 0;
};
