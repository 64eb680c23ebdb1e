// Tests of the system errors dialog over an entity tree of the test's own: its elements, the rows a
// login sees by its rights (view, acknowledge, the cameras it may see), the description texts, the
// refresh that follows changes of the group, and what Acknowledge removes.
#include "editors/tests/editors_fixture.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "objects/object.h"
#include "objects/tests/recorder_fixture.h"
#include "testing/case_check.h"
#include "testing/time_zone.h"
#include "window/window_containers.h"
#include "window/window_grid.h"
#include "window/window_inputs.h"
#include "windows/system_menu_windows.h"
#include "windows/system_window_services.h"

#include <UnitTest++/UnitTestPP.h>

#include <set>
#include <string>
#include <vector>

namespace {

dvr::UString es(char const* text)
{
    return dvr::UString::fromUTF8(text);
}

// A camera named by the test, for errors that concern it.
class ErrorCamera : public dvrObject {
public:
    explicit ErrorCamera(char const* name) : dvrObject(nullptr) { setLegacyName(es(name)); }
    dvr::UString getType() const override { return es("camera"); }
};

// The program as the dialog asks it: the recorder 77 is linked as "North".
class LinkedRecorders : public dvr::SystemWindowServices {
public:
    std::vector<about::AboutItem> aboutItems() override { return {}; }
    dvr::UString versionText() override { return {}; }
    dvr::UString buildIdentifier() override { return {}; }
    dvr::UString languageName() override { return {}; }
    void restart() override {}
    dvr::UString connectedRecorderLabel(int host) override
    {
        return host == 77 && linked ? es("North") : dvr::UString();
    }

    bool linked = true;
};

// This recorder (host 5) on the calling thread with its own errors group, a page, and the program's
// links. Errors: "disk" (described, with details), "nodetail" (no details), "bare" (details only),
// "videolost" of the camera "cam1", and "remote" raised by the recorder 77.
struct ErrorsFixture {
    ErrorsFixture()
    {
        dvr::systemError(es("disk"), es("Disk full"), es("/var/x"));
        dvr::systemError(es("nodetail"), es("Fan stopped"), dvr::UString());
        dvr::systemError(es("bare"), dvr::UString(), es("only details"));
        ErrorCamera const camera("cam1");
        dvr::systemError(es("videolost"), es("Video lost"), es("cam1"), &camera);
        dvrSharedObject<dvr::Error> remote(
            new dvr::Error(manager().errors.getPath().getChild(dvrEntityId(es("remote"), es("77"))), true));
        manager().errors.add(remote);
        remote->description.setValue(es("Link down"));
        remote->details.setValue(es("eth0"));
    }

    dvrEntityManager& manager() { return *recorder.manager; }
    std::set<std::string> ids()
    {
        std::set<std::string> present;
        for (auto const& [id, error] : *manager().errors.getElements())
            present.insert(id.str().getUTF8());
        return present;
    }
    static dvr::UString id(char const* name)
    {
        return dvrEntityId(es(name), es(name == std::string("remote") ? "77" : "5")).str();
    }
    // The rows by entity id text: "<text>|<d when disabled><e when error>".
    static std::map<std::string, std::string> shown(SystemErrorsDialog const& dialog)
    {
        std::map<std::string, std::string> rows;
        for (WindowGrid::Row const& row : dialog.grid()->rows()) {
            std::string flags = std::string(row.disabled ? "d" : "") + (row.error ? "e" : "");
            rows[row.values.at(es("entityid")).getUTF8()] = row.values.at(es("text")).getUTF8() + "|" + flags;
        }
        return rows;
    }
    static void acknowledge(SystemErrorsDialog& dialog, std::vector<WindowGridRow> const& rows)
    {
        dialog.content()->submit({}, rows);
    }
    static WindowGridRow row(dvr::UString const& id) { return {{{es("entityid"), id}, {es("text"), es("x")}}}; }

    recorder_fixture::Recorder recorder{5};
    recorder_fixture::Recorder::Scope const here{recorder};
    dvr::Installed<dvr::SystemWindowServices, LinkedRecorders> links;
    editors_fixture::Page page;
};

} // namespace

SUITE(SystemErrorsDialog)
{
    TEST(TheDialogHasItsGridColumnsAndButtons)
    {
        SystemErrorsDialog const dialog;
        CHECK_EQUAL("systemerrors", dialog.id().getUTF8());
        CHECK_EQUAL("System errors", dialog.title().getUTF8());
        CHECK(dialog.size() == math::Size_template<int>(800, 420));
        WindowGrid const* const grid = editors_fixture::find<WindowGrid>(dialog, "systemerrorsgrid");
        REQUIRE CHECK(grid == dialog.grid() && grid != nullptr);
        CHECK(grid->isMultiselect() && grid->isSelectable() && grid->height() == 260 && grid->width() == -1);
        struct Column {
            char const* id;
            char const* name;
            int width;
            bool hidden;
        } const columns[] = {
            {"entityid", "id", 0, true}, {"time", "Time", 140, false}, {"text", "Description", 550, false}};
        REQUIRE CHECK_EQUAL(3u, grid->columns().size());
        for (std::size_t i = 0; i < 3; ++i) {
            WindowGrid::Column const& column = grid->columns()[i];
            CHECK_CASE_EQUAL(columns[i].id, columns[i].id, column.id.getUTF8());
            CHECK_CASE_EQUAL(columns[i].id, columns[i].name, column.name.getUTF8());
            CHECK_CASE_EQUAL(columns[i].id, columns[i].width, column.width);
            CHECK_CASE(columns[i].id, column.hidden == columns[i].hidden && !column.editable);
        }
        auto const* const acknowledge = editors_fixture::find<WindowButton>(dialog, "acknowledge");
        auto const* const close = editors_fixture::find<WindowButton>(dialog, "close");
        REQUIRE CHECK(acknowledge != nullptr && close != nullptr);
        CHECK_EQUAL("Acknowledge", acknowledge->label().getUTF8());
        CHECK_EQUAL(WindowButton::Submit, acknowledge->controlType());
        CHECK_EQUAL("Close", close->label().getUTF8());
        CHECK_EQUAL(WindowButton::NoControl, close->controlType());
        CHECK(grid->rows().empty());
    }

    TEST_FIXTURE(ErrorsFixture, RowsFollowTheRightsAndTheCamerasOfTheLogin)
    {
        std::string const disk = "Disk full (/var/x)|";
        struct Case {
            char const* name;
            std::set<std::string> rights;
            std::set<std::string> cameras;
            std::map<std::string, std::string> rows; // by error name; flags appended to the text
        } const cases[] = {
            {"no right to view", {"c_acksystemerrors"}, {"cam1"}, {}},
            {"view only",
             {"c_viewsystemerrors"},
             {"cam1"},
             {{"bare", "only details|de"},
              {"disk", disk + "de"},
              {"nodetail", "Fan stopped ()|de"},
              {"remote", "On server North: Link down (eth0)|de"},
              {"videolost", "Video lost (cam1)|de"}}},
            {"view and acknowledge, camera hidden",
             {"c_viewsystemerrors", "c_acksystemerrors"},
             {},
             {{"bare", "only details|e"},
              {"disk", disk + "e"},
              {"nodetail", "Fan stopped ()|e"},
              {"remote", "On server North: Link down (eth0)|e"}}},
        };
        for (Case const& test : cases) {
            recorder_fixture::Rights const rights(test.rights, test.cameras);
            SystemErrorsDialog dialog;
            page.present(dialog);
            dialog.onReady();
            std::map<std::string, std::string> expected;
            for (auto const& [name, text] : test.rows)
                expected[id(name.c_str()).getUTF8()] = text;
            std::map<std::string, std::string> const rows = shown(dialog);
            CHECK_CASE_EQUAL(test.name, expected.size(), rows.size());
            for (auto const& [key, text] : expected)
                CHECK_CASE_EQUAL(test.name + (": " + key), text, rows.count(key) ? rows.at(key) : "<missing>");
            page.withdraw(dialog);
        }
    }

    TEST_FIXTURE(ErrorsFixture, TheRowsFollowChangesOfTheGroupOnThePagesThread)
    {
        dvr::testing::TimeZoneScope const utc("UTC");
        recorder_fixture::Rights const rights({"c_viewsystemerrors", "c_acksystemerrors"}, {"cam1"});
        SystemErrorsDialog dialog;
        page.present(dialog);
        dialog.onReady();
        REQUIRE CHECK_EQUAL(5u, dialog.grid()->rows().size());
        // Resolving keeps the row without its mark; a new error joins; both only once the page runs
        // what was posted.
        dvr::resolveSystemError(es("disk"));
        dvr::systemError(es("late"), es("Late"), es("d"));
        manager().errors.getElements()->at(dvrEntityId(es("late"), es("5")))->time.setValue(86400L * 365);
        CHECK_EQUAL(5u, dialog.grid()->rows().size());
        page.settle();
        std::map<std::string, std::string> rows = shown(dialog);
        CHECK_EQUAL("Disk full (/var/x)|", rows[id("disk").getUTF8()]);
        CHECK_EQUAL("Late (d)|e", rows[id("late").getUTF8()]);
        for (WindowGrid::Row const& row : dialog.grid()->rows())
            if (row.values.at(es("entityid")) == id("late"))
                // The locale's own date and time, whatever its order of the fields.
                CHECK(row.values.at(es("time")).getUTF8().find("1971") != std::string::npos &&
                      row.values.at(es("time")).getUTF8().find("Jan") != std::string::npos);
        // A link that went away takes the prefix with it at the next refresh.
        links.linked = false;
        dialog.refreshErrors();
        CHECK_EQUAL("Link down (eth0)|e", shown(dialog)[id("remote").getUTF8()]);
        page.withdraw(dialog);
    }

    TEST_FIXTURE(ErrorsFixture, AcknowledgeRemovesOnlyWhatTheLoginMayChangeAndEachOnce)
    {
        // The same error twice, an id no error has, a row without id, and a mirrored read-only one.
        manager().errors.getElements()->at(dvrEntityId(es("remote"), es("77")))->setReadOnly();
        std::vector<WindowGridRow> const selected = {row(id("disk")), row(id("disk")),   row(es("nothing@5")),
                                                     WindowGridRow{}, row(id("remote")), row(id("bare"))};
        {
            recorder_fixture::Rights const viewer({"c_viewsystemerrors"}, {"cam1"});
            SystemErrorsDialog dialog;
            page.present(dialog);
            acknowledge(dialog, selected);
            CHECK_EQUAL(5u, ids().size());
            CHECK_EQUAL(5u, dialog.grid()->rows().size());
            page.withdraw(dialog);
        }
        recorder_fixture::Rights const acknowledger({"c_viewsystemerrors", "c_acksystemerrors"}, {"cam1"});
        SystemErrorsDialog dialog;
        page.present(dialog);
        dialog.onReady();
        acknowledge(dialog, selected);
        CHECK((std::set<std::string>{id("nodetail").getUTF8(), id("remote").getUTF8(), id("videolost").getUTF8()}) ==
              ids());
        CHECK_EQUAL(3u, dialog.grid()->rows().size());
        // Nothing selected removes nothing and refreshes; the removals' own refreshes run harmlessly.
        acknowledge(dialog, {});
        page.settle();
        CHECK_EQUAL(3u, ids().size());
        CHECK_EQUAL(3u, dialog.grid()->rows().size());
        page.withdraw(dialog);
    }
}
