// WindowInput: the common base of the elements through which a window takes values from the user.
#pragma once

#include "window/window_element.h"

// Abstract, like its base (name stays pure); adds nothing to WindowElement. The text inputs, buttons,
// check boxes, colours, numbers, sliders, file choosers, radio buttons, selects and combos derive
// from it, so the page can tell an input from a plain element.
class WindowInput : public WindowElement {
public:
    using WindowElement::WindowElement;
};
