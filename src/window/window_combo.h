// WindowCombo: the editable drop-down of a window: a free text with suggested values.
#pragma once

#include "window/window_input.h"

#include <vector>

// Made empty by a container's addCombo and owned by it; the setting rows of editable choice settings
// use it. An edit in the browser raises KEVT_CHANGED with the new text (the base's change) and
// changes nothing here. Page thread only, like every element; no lock.
//
// The page has no update message of its own for a combo: a new current text on a shown combo reaches
// the browser when its window is written again.
class WindowCombo : public WindowInput {
public:
    // A plain value.
    struct Option {
        dvr::UString id;    // the value
        dvr::UString label; // the text shown

        bool operator==(Option const&) const = default;
    };

    WindowCombo(WindowElement* parent, dvr::UString const& id);
    ~WindowCombo() override;

    // "combo"
    dvr::UString name() const override;
    // "selected": the current text, always (empty when the text is).
    Attributes confs() const override;
    // One "option" child per option, in order, with "id" and "label".
    void onAddXml(_xmlNode* node) const override;

    // Appends an option; raises nothing.
    void addOption(dvr::UString const& id, dvr::UString const& label);
    // Replaces every option and raises a modification with an empty attribute.
    void setOptions(std::vector<Option> const& options);
    std::vector<Option> const& options() const { return m_options; }

    // The current text: an option's id or any other text. The owner assigns it directly; assigning
    // raises nothing.
    dvr::UString selected;

private:
    std::vector<Option> m_options;
};
