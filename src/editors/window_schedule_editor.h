// WindowScheduleEditor: the weekly hour grid of a Schedule condition as the browser draws it.
#pragma once

#include "window/window_input.h"

// The schedule text holds one character per hour of the week, hour h (0 to 23, local time) of
// weekday d (0 Monday to 6 Sunday) at index h x 7 + d, "A" for an active hour. The element only
// carries the text it was made with ("value") and the captions of the grid ("_timeday", "_day0" to
// "_day6" in the order of the text, full weekday names of the running system's locale); the edited
// text comes back in the submit of its content area. Owned by its container; page thread only.
class WindowScheduleEditor : public WindowInput {
public:
    static constexpr std::size_t scheduleLength = 168;

    WindowScheduleEditor(WindowElement* parent, dvr::UString const& id, dvr::UString const& schedule);
    ~WindowScheduleEditor() override;

    // "scheduleeditor"
    dvr::UString name() const override;
    Attributes confs() const override;

    // The index of an hour of the week in the schedule text.
    static int index(int hour, int weekdayFromMonday) { return hour * 7 + weekdayFromMonday; }

private:
    dvr::UString const m_schedule;
};
