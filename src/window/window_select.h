// WindowSelect: the drop-down list of fixed choices of a window, with the ids of its selected
// choices.
#pragma once

#include "window/window_input.h"

#include <cstdint>
#include <vector>

class dvrCamera;
class dvrDevice;
template <typename T> class dvrSharedObject;

namespace analytics {
enum class Type : std::int32_t;
} // namespace analytics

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

    // Builders of selects filled from the live system: each makes a new select with the parent
    // pointer and id, fills it with a snapshot (it does not follow later changes) and returns it,
    // not attached: the caller hands it to a container's addChild, then usually selects the stored
    // value. Choice ids are object names (never translated), labels the objects' labels; the fixed
    // labels are translated. Nothing is sorted. An entry for no choice has the empty id and comes
    // first. No builder fails: what does not exist gives fewer choices. Page thread, which gatesSelect
    // blocks while its database query runs.
    //
    // A reference, where one is taken, may name an object by its legacy name; the builder replaces
    // the text by the object's name (its UUID) when it finds the object, so that the caller's
    // selection matches the choice.

    // "Select user", then every user.
    static WindowSelect* usersSelect(WindowElement* parent, dvr::UString const& id, dvr::UString* reference);
    // "None" (the empty id), then every serial port by its name.
    static WindowSelect* serialPortsSelect(WindowElement* parent, dvr::UString const& id);
    // "Select message source", then every registered message source. current is not used.
    static WindowSelect* messagesourceSelector(WindowElement* parent, dvr::UString const& id,
                                               dvr::UString const& current);
    // "Select camera", then the enabled cameras (with ptzOnly, those with a dome); the referenced
    // camera is listed whatever it is.
    static WindowSelect* camerasSelect(WindowElement* parent, dvr::UString const& id, bool ptzOnly,
                                       dvr::UString* reference);
    // For an existing camera: the gates of the plate database that the login may access (name as id
    // and label), then "Any" ("Any license plate"); then, when there was no gate (or no camera),
    // "No gates defined." with the empty id, selected. gate and reference are not used.
    static WindowSelect* gatesSelect(WindowElement* parent, dvr::UString const& id, dvr::UString const& gate,
                                     dvr::UString const& camera, dvr::UString* reference);
    // "Select device", then the devices of the kinds: 0 every device; 1 analog capture boards; with
    // flag 2 or 4, the devices with digital inputs (2) or outputs (4); else with flag 8 the devices
    // with TV outputs; any other value none.
    static WindowSelect* devicesSelect(WindowElement* parent, dvr::UString const& id, int kinds,
                                       dvr::UString* reference);
    // "Select source", "Local" ("internalbutton"), then every link to another recorder. reference is
    // not used.
    static WindowSelect* buttonSourceSelector(WindowElement* parent, dvr::UString const& id, dvr::UString* reference);
    // As buttonSourceSelector with "internalcounter"; selected is selected, listed or not.
    static WindowSelect* counterSourceSelector(WindowElement* parent, dvr::UString const& id,
                                               dvr::UString const& selected);
    // "Select", then the analytics objects of the types that work on the camera (nothing more for an
    // empty handle), with the id "<name>@<serial of the unit that runs it>": an object of this
    // recorder by its name, a mirrored one by its name on its own recorder.
    static WindowSelect* analyticsSelect(WindowElement* parent, dvr::UString const& id,
                                         dvrSharedObject<dvrCamera> const& camera,
                                         std::vector<analytics::Type> const& types);
    // "Select button", then the buttons of the source: this recorder's for "internalbutton", else the
    // mirrored buttons of the link of that name. reference is not used.
    static WindowSelect* buttonSelector(WindowElement* parent, dvr::UString const& id, dvr::UString const& source,
                                        dvr::UString* reference);
    // As buttonSelector for counters ("internalcounter"); then selects selected, listed or not.
    static WindowSelect* counterSelector(WindowElement* parent, dvr::UString const& id, dvr::UString const& source,
                                         dvr::UString const& selected);
    // One choice per digital input of the device: id the index from 0, label "Input %d" with the
    // index + 1; none for a device without digital inputs.
    static WindowSelect* digitalInputsSelect(WindowElement* parent, dvr::UString const& id,
                                             dvrSharedObject<dvrDevice> const& device);

private:
    std::vector<Choice> m_choices;
    std::vector<dvr::UString> m_selected;
};
