// WindowSelect: the drop-down list of fixed choices of a window, with the ids of its selected
// choices.
#pragma once

#include "window/window_input.h"

#include <vector>

// Made empty by a container's addSelect (or filled by a selector builder and handed to addChild);
// owned by its container. Built (choices added, selection set) before its window is first written;
// once shown, only setChoices reaches the browser (the page sends the new list), while addChoice and
// setSelected change only what the next XML of the window writes.
//
// A pick in the browser raises KEVT_CHANGED with the picked id (the base's change) and changes
// nothing here: the selection stays what the window last set, and the window's handler acts on the
// event's value. Page thread only, like every element; no lock.
class WindowSelect : public WindowInput {
public:
    // A plain value.
    struct Choice {
        // What the browser reports back when the choice is picked: usually an object's name (its
        // UUID), sometimes a keyword or a number in decimal; empty for the entry of no choice at all.
        dvr::UString id;
        // The text shown, translated by whoever adds the choice.
        dvr::UString label;
        // Shown, but cannot be picked.
        bool disabled = false;

        bool operator==(Choice const&) const = default;
    };

    WindowSelect(WindowElement* parent, dvr::UString const& id);
    ~WindowSelect() override;

    // "select"
    dvr::UString name() const override;
    // One "choice" child per choice, in order, with "id" and "label" (also when empty), then
    // "disabled" = "true" when disabled and "selected" = "true" when its id equals, byte for byte, any
    // selected id (so two choices sharing the id are both marked).
    void onAddXml(_xmlNode* node) const override;

    // Appends the choice, then, when selected, makes its id the only selected one. Raises nothing.
    void addChoice(dvr::UString const& id, dvr::UString const& label, bool disabled, bool selected);
    // Makes the id the only selected one, whether or not a choice has it. Raises nothing.
    void setSelected(dvr::UString const& id);
    // Replaces every choice, keeps the selection and raises a modification with an empty attribute.
    void setChoices(std::vector<Choice> const& choices);

    std::vector<Choice> const& choices() const { return m_choices; }
    std::vector<dvr::UString> const& selected() const { return m_selected; }

private:
    std::vector<Choice> m_choices;
    std::vector<dvr::UString> m_selected;
};
