// The element update message in its four forms.
#include "web/ui/web_window_update_message.h"

#include <json/json.h>

// Holds one element's new content and writes it as JSON. The constructor chosen sets the form:
// this one leaves m_type at its default, Attribute, while the list constructors set their own type
// and fill one list. addJson then reads only the members that belong to that form. The lists are
// copied, so later changes to the element do not alter a message already built.
WebWindowUpdateMessage::WebWindowUpdateMessage(dvr::UString const& window, dvr::UString const& element,
                                               dvr::UString const& attribute, dvr::UString const& value,
                                               dvr::UString const& text)
    : WebWindowMessage(window), m_element(element), m_attribute(attribute), m_value(value), m_text(text)
{
}

// The text is written only when type is Attribute. With the other types the lists stay empty, and
// addJson writes null for them.
WebWindowUpdateMessage::WebWindowUpdateMessage(dvr::UString const& window, dvr::UString const& element,
                                               dvr::UString const& text, UpdateType type)
    : WebWindowMessage(window), m_element(element), m_type(type), m_text(text)
{
}

WebWindowUpdateMessage::WebWindowUpdateMessage(dvr::UString const& window, dvr::UString const& element,
                                               std::vector<WindowSelect::Choice> const& choices)
    : WebWindowMessage(window), m_element(element), m_type(Select), m_choices(choices)
{
}

WebWindowUpdateMessage::WebWindowUpdateMessage(dvr::UString const& window, dvr::UString const& element,
                                               std::vector<WindowMultiChoice::Choice> const& choices)
    : WebWindowMessage(window), m_element(element), m_type(MultiChoice), m_multiChoices(choices)
{
}

WebWindowUpdateMessage::WebWindowUpdateMessage(dvr::UString const& window, dvr::UString const& element,
                                               std::vector<WindowGrid::Row> const& rows)
    : WebWindowMessage(window), m_element(element), m_type(Grid), m_rows(rows)
{
}

void WebWindowUpdateMessage::addJson(Json::Value& message) const
{
    message["element"] = m_element.getUTF8();
    // Lists start as null and become arrays with their first item: the page scripts expect null
    // for an empty list.
    if (m_type == Attribute) {
        // The two tests are independent, so one message can carry both parts or neither. Attribute
        // "value" with an empty value gives "attr" and "value": "", which lets the page clear it.
        if (!m_attribute.empty()) {
            message["attr"] = m_attribute.getUTF8();
            message["value"] = m_value.getUTF8();
        }
        if (!m_text.empty())
            message["text"] = m_text.getUTF8();
    } else if (m_type == Grid) {
        message["type"] = "grid";
        // Indexing creates the member as null, and the first append turns it into an array. Taking
        // the reference before the loop is what makes the member exist for an empty list.
        Json::Value& rows = message["rows"];
        for (WindowGrid::Row const& row : m_rows) {
            Json::Value item;
            // A reference into item, so the cells must be filled in before item is appended below.
            Json::Value& values = item["values"];
            for (auto const& [column, text] : row.values)
                values[column.getUTF8()] = text.getUTF8();
            // Both flags go out as text here, unlike the boolean "disabled" of a drop-down's
            // options.
            item["disabled"] = dvr::boolString(row.disabled);
            item["error"] = dvr::boolString(row.error);
            rows.append(item);
        }
    } else if (m_type == Select) {
        message["type"] = "select";
        Json::Value& options = message["options"];
        for (WindowSelect::Choice const& choice : m_choices) {
            Json::Value item;
            item["name"] = choice.label.getUTF8();
            item["id"] = choice.id.getUTF8();
            item["disabled"] = choice.disabled;
            options.append(item);
        }
    } else {
        message["type"] = "multichoice";
        Json::Value& options = message["options"];
        for (WindowMultiChoice::Choice const& choice : m_multiChoices) {
            Json::Value item;
            item["name"] = choice.name.getUTF8();
            item["id"] = choice.id.getUTF8();
            options.append(item);
        }
    }
}
