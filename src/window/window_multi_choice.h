// WindowMultiChoice: a list of choices that the user switches on and off one by one, with an
// optional "Select all" button, and KWindowMultiChoiceEvent, the switch that the browser reports.
#pragma once

#include "window/window_element.h"

#include <map>
#include <vector>

// Made by a window and handed to a container's addChild, which owns it. The choices travel as
// children of the element's XML; a replaced list (setChoices) travels in the page's update. The
// selection lives in the choices: the window sets it when it builds or replaces the list, each switch
// from the browser updates it, and the window reads it with choices() when it acts on it.
//
// Page thread only, like every element; no lock. Sizes are passed to the browser as they are.
class WindowMultiChoice : public WindowElement {
public:
    // A plain value; ids need not be unique.
    struct Choice {
        dvr::UString id;   // what the browser reports back (for instance a camera's object name)
        dvr::UString name; // the label shown
        bool selected = false;

        bool operator==(Choice const&) const = default;
    };

    // No choices, no select-all button, width -1.
    WindowMultiChoice(WindowElement* parent, dvr::UString const& id, int height = 200);
    ~WindowMultiChoice() override;

    // "multichoice"
    dvr::UString name() const override;
    // "width" and "height" in decimal, always; with the button, "_selectall" = its translated caption
    // "Select all".
    Attributes confs() const override;
    // One "choice" child per choice, in order, with "id", "name" and, only when selected,
    // "selected" = "true".
    void onAddXml(_xmlNode* node) const override;

    // Raises nothing: the browser sees it when the window's XML is made.
    void setShowSelectAllButton(bool show);
    // Appends a copy; raises nothing (for building the window; setChoices afterwards).
    void addChoice(Choice const& choice);
    // Replaces every choice and raises a modification with an empty attribute, also for an empty list.
    void setChoices(std::vector<Choice> const& choices);
    // A copy, with the selection as last set or reported.
    std::vector<Choice> choices() const { return m_choices; }
    // A switch from the browser: "id" and "selected" (on when atoi reads a number other than 0; off for
    // 0, an empty or missing text, or no leading digits); other keys ignored. Raises
    // KEVT_MULTICHOICE_CHANGED on the element first (its handlers still see the old state in
    // choices()), then stores the new state in every choice with that id, byte for byte; an unknown
    // id stores nothing but has raised the event all the same. Raises no modification: the browser
    // shows the new state already.
    void change(std::map<dvr::UString, dvr::UString> const& values);

    bool showsSelectAllButton() const { return m_showSelectAllButton; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    bool m_showSelectAllButton = false;
    std::vector<Choice> m_choices;
    int const m_width = -1;
    int const m_height;
};

// A switch (KEVT_MULTICHOICE_CHANGED), raised on the element with the element as event object and
// id 0: the id and the new state as the browser reported them. Copies are complete.
class KWindowMultiChoiceEvent : public wxEvent {
public:
    KWindowMultiChoiceEvent(wxEventType eventType, wxObject* object, dvr::UString const& choiceId, bool selected);

    wxEvent* Clone() const override { return new KWindowMultiChoiceEvent(*this); }

    dvr::UString choiceId;
    bool selected;
};
