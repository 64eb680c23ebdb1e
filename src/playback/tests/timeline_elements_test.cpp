// Tests of the timeline element model: its columns over a source list, the icon URL and the two
// neighbour queries.
#include "playback/timeline_elements.h"

#include "models/list_model.h"
#include "models/model_index.h"
#include "models/variant.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <wx/datetime.h>
#include <wx/longlong.h>

#include <string>
#include <vector>

namespace timeline_elements_test {

// Rows of ten columns in memory; each answer names its role so that a test sees what was asked.
class Rows : public KListModel {
public:
    int columnCount() const override { return 10; }
    // Valid for any column, so the invalid headers expected from the timeline elements cannot have
    // come from the source.
    KVariant columnData(int, Role) const override { return KVariant(dvr::US("header")); }
    int rowCount(KModelIndex const&) const override { return static_cast<int>(rows.size()); }
    using KListModel::data;
    // Uses at(), so a wrongly mapped row or column throws std::out_of_range and fails the test
    // instead of reading past the data.
    KVariant data(int row, int column, Role) const override { return rows.at(row).at(column); }

    // The tests change this directly and no model notice is sent, so a change is seen only if the
    // elements read the source anew on each call.
    std::vector<std::vector<KVariant>> rows;
};

// wxDateTime is built from milliseconds since 1970, hence the factor 1000, and the LL constants
// keep the product in 64 bits. Minute 630 gives 1402482600 seconds, which is 10:30 UTC.
wxDateTime atMinute(int minute)
{
    // 2014-06-11 00:00 UTC as the day's start.
    return wxDateTime(wxLongLong((1402444800LL + minute * 60LL) * 1000));
}

wxDateTime hm(int hours, int minutes)
{
    return atMinute(hours * 60 + minutes);
}

// Turns a time made by hm back into text, counted from the same start of day. Minutes are not
// padded, so 10:00 reads "10:0", and an invalid time has its own word so that it can stand in the
// tables.
std::string shown(wxDateTime const& time)
{
    if (!time.IsValid())
        return "invalid";
    long const minutes = static_cast<long>((time.GetValue().GetValue() / 1000 - 1402444800LL) / 60);
    return std::to_string(minutes / 60) + ":" + std::to_string(minutes % 60);
}

// Start in column 5, end in 6, text in 7, icon in 9, as a database list might hold them.
void addRow(Rows& rows, wxDateTime const& start, wxDateTime const& end, char const* text)
{
    std::vector<KVariant> row(10);
    row[5] = KVariant(start);
    row[6] = KVariant(end);
    row[7] = KVariant(dvr::UString::fromUTF8(text));
    row[9] = KVariant(dvr::US("row-icon.png"));
    rows.rows.push_back(row);
}

} // namespace timeline_elements_test

using namespace timeline_elements_test;

SUITE(TimelineElements)
{
    TEST(ColumnsMapOntoTheSource)
    {
        Rows rows;
        addRow(rows, hm(10, 0), hm(10, 30), "Door");
        // The arguments are the source columns for start, text, icon and end, in that order, while
        // the model's own columns run start, end, text, icon. That is why sources below lists 5,
        // 6, 7, 9.
        TimelineElements const elements(&rows, 5, 7, 9, 6);
        CHECK_EQUAL(4, elements.columnCount());
        int const hints[] = {KVariant::DateTime, KVariant::DateTime, KVariant::Text, KVariant::Text};
        int const sources[] = {5, 6, 7, 9};
        for (int column = 0; column < 4; ++column) {
            CHECK_CASE_EQUAL(std::to_string(column), hints[column], elements.columnTypeHint(column));
            CHECK_CASE_EQUAL(std::to_string(column), sources[column], elements.mapToSourceColumn(column));
            CHECK_CASE_EQUAL(std::to_string(column), column, elements.mapFromSourceColumn(sources[column]));
            CHECK_CASE(std::to_string(column), !elements.columnData(column, KItemModel::DataRole).isValid());
        }
        // One below and one above the valid range 0 to 3: the type hint is then 0, while the
        // column mappings answer -1.
        for (int column : {-1, 4})
            CHECK_CASE_EQUAL(std::to_string(column), 0, elements.columnTypeHint(column));
        CHECK_EQUAL(-1, elements.mapToSourceColumn(4));
        CHECK_EQUAL(-1, elements.mapFromSourceColumn(8));
        CHECK_EQUAL(1, elements.rowCount(KModelIndex()));
        CHECK_EQUAL("10:0", shown(elements.data(0, 0, KItemModel::DataRole).dateTime()));
        CHECK_EQUAL("10:30", shown(elements.data(0, 1, KItemModel::DataRole).dateTime()));
        CHECK_EQUAL("Door", elements.data(0, 2, KItemModel::DataRole).text().getUTF8());
        CHECK(!elements.data(0, 4, KItemModel::DataRole).isValid());

        // The first of start, end, text and icon wins where two share a source column.
        TimelineElements const shared(&rows, 3, 3, 3, 3);
        CHECK_EQUAL(0, shared.mapFromSourceColumn(3));
    }

    // The URL replaces the icon of each row for both roles and leaves the text column alone.
    // Setting an empty one brings back the source's own icon column.
    TEST(TheIconUrlStandsInForTheIconColumn)
    {
        Rows rows;
        addRow(rows, hm(10, 0), hm(10, 30), "Door");
        addRow(rows, hm(11, 0), hm(11, 30), "Gate");
        TimelineElements elements(&rows, 5, 7, 9, 6);
        elements.setIconUrl(dvr::US("bookmark.png"));
        for (int row = 0; row < 2; ++row)
            for (auto role : {KItemModel::DataRole, KItemModel::DisplayRole}) {
                CHECK_EQUAL("bookmark.png", elements.data(row, 3, role).text().getUTF8());
                CHECK_EQUAL(rows.rows[row][7].text().getUTF8(), elements.data(row, 2, role).text().getUTF8());
            }
        elements.setIconUrl(dvr::UString());
        CHECK_EQUAL("row-icon.png", elements.data(1, 3, KItemModel::DataRole).text().getUTF8());

        // Without a source only the icon URL answers.
        TimelineElements detached(nullptr, 5, 7, 9, 6);
        CHECK(!detached.data(0, 0, KItemModel::DataRole).isValid());
        detached.setIconUrl(dvr::US("bookmark.png"));
        CHECK_EQUAL("bookmark.png", detached.data(0, 3, KItemModel::DataRole).text().getUTF8());
        CHECK(!detached.startTimeOfElementAfter(hm(10, 0)).IsValid());
        CHECK(!detached.endTimeOfElementBefore(hm(10, 0)).IsValid());
    }

    TEST(NeighbourQueries)
    {
        Rows rows;
        // Made while the source is still empty and kept for the whole test, so the rows added
        // later must be found without a new model.
        TimelineElements const elements(&rows, 5, 7, 9, 6);
        CHECK(!elements.startTimeOfElementAfter(hm(10, 0)).IsValid());
        CHECK(!elements.endTimeOfElementBefore(hm(10, 0)).IsValid());

        addRow(rows, hm(10, 0), hm(10, 30), "a");
        addRow(rows, hm(11, 0), hm(11, 30), "b");
        addRow(rows, hm(12, 0), hm(12, 30), "c");
        // Both queries go by the start of a row and compare strictly. At 11:00 the next start is
        // 12:00, not 11:00 itself. The second query takes the last row that starts before the time
        // and returns its end, even if that end is still to come: at 11:15 row "b" has begun, so
        // the answer is 11:30.
        struct Case {
            int hours, minutes;
            char const* after;  // startTimeOfElementAfter
            char const* before; // endTimeOfElementBefore
        } const cases[] = {
            {9, 0, "10:0", "invalid"},   {10, 0, "11:0", "invalid"}, {10, 59, "11:0", "10:30"},
            {11, 0, "12:0", "10:30"},    {11, 15, "12:0", "11:30"},  {12, 0, "invalid", "11:30"},
            {13, 0, "invalid", "12:30"},
        };
        for (auto const& test : cases) {
            std::string const name = std::to_string(test.hours) + ":" + std::to_string(test.minutes);
            wxDateTime const t = hm(test.hours, test.minutes);
            CHECK_CASE_EQUAL(name, std::string(test.after), shown(elements.startTimeOfElementAfter(t)));
            CHECK_CASE_EQUAL(name, std::string(test.before), shown(elements.endTimeOfElementBefore(t)));
        }

        // A row without a start (a null field) lies before every time.
        rows.rows[1][5] = KVariant();
        // Row "b" still ends at 11:30 but no longer has a start, so it cannot be the next element
        // and the search goes on to "c".
        CHECK_EQUAL("12:0", shown(elements.startTimeOfElementAfter(hm(10, 30))));
        // Here the same row does count, as its missing start lies before 11:45. Were it skipped,
        // the answer would be 10:30 from row "a".
        CHECK_EQUAL("11:30", shown(elements.endTimeOfElementBefore(hm(11, 45))));
    }
}
