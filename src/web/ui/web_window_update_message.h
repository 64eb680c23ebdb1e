// WebWindowUpdateMessage: the update of one element of an open window: an attribute and its value,
// its text, or the whole list of a drop-down, a multi-choice list or a grid.
#pragma once

#include "web/ui/web_window_message.h"
#include "window/window_grid.h"
#include "window/window_multi_choice.h"
#include "window/window_select.h"

#include <cstdint>
#include <vector>

// Message objects besides "window" and "element":
// - attribute form (0): "attr" and "value" when the attribute is not empty (the value also when
//   empty), "text" when the text is not empty;
// - drop-down (1): "type" "select", "options" [{"disabled": <boolean>, "id", "name": the label}];
// - multi-choice (2, and any value other than 0, 1 and 3): "type" "multichoice", "options"
//   [{"id", "name"}] (the selection is not sent);
// - grid (3): "type" "grid", "rows" [{"disabled": "true"|"false", "error": "true"|"false",
//   "values": {column id: text}}].
// An empty list is written as null, and so is a row without cells. A plain value.
class WebWindowUpdateMessage : public WebWindowMessage {
public:
    enum UpdateType : std::int32_t { Attribute = 0, Select = 1, MultiChoice = 2, Grid = 3 };

    WebWindowUpdateMessage(dvr::UString const& window, dvr::UString const& element, dvr::UString const& attribute,
                           dvr::UString const& value, dvr::UString const& text);
    // The given form with only a text; no page uses it.
    WebWindowUpdateMessage(dvr::UString const& window, dvr::UString const& element, dvr::UString const& text,
                           UpdateType type);
    WebWindowUpdateMessage(dvr::UString const& window, dvr::UString const& element,
                           std::vector<WindowSelect::Choice> const& choices);
    WebWindowUpdateMessage(dvr::UString const& window, dvr::UString const& element,
                           std::vector<WindowMultiChoice::Choice> const& choices);
    WebWindowUpdateMessage(dvr::UString const& window, dvr::UString const& element,
                           std::vector<WindowGrid::Row> const& rows);

    void addJson(Json::Value& message) const override;

private:
    dvr::UString m_element;
    UpdateType m_type = Attribute;
    dvr::UString m_attribute;
    dvr::UString m_value;
    dvr::UString m_text;
    std::vector<WindowSelect::Choice> m_choices;
    std::vector<WindowMultiChoice::Choice> m_multiChoices;
    std::vector<WindowGrid::Row> m_rows;
};
