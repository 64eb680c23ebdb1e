// WindowScheduleEditor: the attributes of the weekly hour grid.
#include "editors/window_schedule_editor.h"

#include <wx/datetime.h>

// Carries the text of a weekly hour grid to the browser: the constructor copies it and confs hands
// it over unchanged, beside the translated corner caption and seven day names. Edits do not come
// back into this const copy.
WindowScheduleEditor::WindowScheduleEditor(WindowElement* parent, dvr::UString const& id, dvr::UString const& schedule)
    : WindowInput(parent, id), m_schedule(schedule)
{
}

WindowScheduleEditor::~WindowScheduleEditor() = default;

dvr::UString WindowScheduleEditor::name() const
{
    return dvr::US("scheduleeditor");
}

WindowElement::Attributes WindowScheduleEditor::confs() const
{
    Attributes attributes;
    attributes[dvr::US("value")] = m_schedule;
    attributes[dvr::US("_timeday")] = usa_(dvr::US("time/day"));
    for (int day = 0; day < 7; ++day) {
        // The framework counts weekdays from Sunday, the schedule from Monday.
        auto const weekday = static_cast<wxDateTime::WeekDay>((day + 1) % 7);
        // Day 0 gives (0 + 1) % 7 = 1, wxWidgets' Monday; day 6 gives 7 % 7 = 0, its Sunday.
        attributes[dvr::UString::fromUTF8("_day" + std::to_string(day))] =
            dvr::UString::fromWX(wxDateTime::GetWeekDayName(weekday, wxDateTime::Name_Full));
    }
    return attributes;
}
