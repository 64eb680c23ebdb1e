// Tests of the settings pages and the import dialog: what each page holds for whom, the export's
// text and download name, the removal of an analytics object, and the import's categories, its
// checks of the upload and of the rights, and what it queues.
#include "editors/analytic_settings_window.h"
#include "editors/import_settings_dialog.h"
#include "editors/settings_transfer.h"
#include "editors/settings_window.h"
#include "editors/window_setting_set.h"

#include "devices/analytics_motion_detector.h"
#include "devices/analytics_object.h"
#include "editors/tests/editors_fixture.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "tools/base64.h"
#include "tools/brand.h"
#include "tools/command.h"
#include "window/window_containers.h"
#include "window/window_inputs.h"
#include "window/window_multi_choice.h"
#include "window/window_request_events.h"
#include "window/window_text.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

using editors_fixture::all;
using editors_fixture::find;
using setting_fixture::u;

namespace {

// PageRights answered by the test; console commands recorded as "verb param...".
class PageRights : public objects_fixture::CoreServicesFake {
public:
    // Looks the right up in the set at the time of the call, so a test can withdraw a right while
    // a window is open and see whether a click or a submit asks again.
    bool hasRights(dvr::UString const& right) override { return granted.count(right.getUTF8()) != 0; }
    // Camera rights are granted throughout, which leaves the outcome of these tests to the names
    // in the granted set.
    bool hasCamRights(dvr::UString const&) override { return true; }
    // Joins the verb and its parameters with single spaces. The count in params decides how many
    // entries of param are read, so entries beyond it do not show up in the record.
    void runCommand(dvrCommand const& command) override
    {
        std::string line = command.command.getUTF8();
        for (std::uint32_t i = 0; i < command.params; ++i)
            line += " " + command.param[i].getUTF8();
        commands.push_back(line);
    }
    std::set<std::string> granted;
    std::vector<std::string> commands;
};

// Replaces the real transfer: an export yields one fixed line and reports success, and an import
// is written down without being applied.
class PageTransfer : public dvr::SettingsTransfer {
public:
    bool createSettings(dvr::UString& text) override
    {
        text = u("set global global language en\n");
        return true;
    }
    void queueImportSettings(dvr::UString const& text, std::uint16_t mask) override
    {
        queued.push_back({text.getUTF8(), mask});
    }
    // The mask is kept as an int, so it compares directly with the expected masks of the test
    // tables, which use -1 for a refusal.
    std::vector<std::pair<std::string, int>> queued;
};

// What a window asked of its page.
struct PageRequests : wxEvtHandler {
    // Listens on the window itself for two kinds of request, so a test can click a button and then
    // read what was asked for.
    explicit PageRequests(Window& window)
    {
        window.Bind(wxEventTypeTag<wxEvent>(KEVT_SAVE_AS_REQUESTED), &PageRequests::onSaveAs, this);
        window.Bind(wxEventTypeTag<wxEvent>(KEVT_OPEN_DIALOG_REQUESTED), &PageRequests::onDialog, this);
    }
    void onSaveAs(wxEvent& event)
    {
        // The cast is unchecked and relies on the binding above, which connects this handler to
        // the save-as request alone. The first text is the content, the second the file name.
        auto const& request = static_cast<KWindowEvent&>(event);
        saved.push_back({request.firstText().getUTF8(), request.secondText().getUTF8()});
    }
    void onDialog(wxEvent& event)
    {
        // A request of another class is ignored. The dialog goes into a unique_ptr, so this
        // recorder owns it and deletes it at the end of the test.
        if (auto* const request = dynamic_cast<KWindowDialogRequestEvent*>(&event))
            dialogs.emplace_back(request->dialog());
    }
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::unique_ptr<Window>> dialogs;
};

// Provides replaced services, three groups of one setting each and a user who holds four rights.
// With a single setting per group, a page that shows the wrong group is noticed by one foreign
// row.
struct PagesFixture {
    PagesFixture()
    {
        dvrSettingSet& set = globals.settings;
        set.beginGroup(u("grp_system"), u("System"));
        set.add(u("language"), u("Language"), {}, {DVR_TEXT, DVR_VALUE_STRING});
        set.endGroup();
        set.beginGroup(u("grp_user"), u("Users"));
        set.add(u("dualauth_enable"), u("Two-person authorisation"), {}, {DVR_CHECKBOX, DVR_VALUE_INT});
        set.endGroup();
        set.beginGroup(u("grp_interface"), u("Interface"));
        set.add(u("theme"), u("Theme"), {}, {DVR_TEXT, DVR_VALUE_STRING});
        set.endGroup();
        // The starting point for each test. Tests erase a name from this set to play a user who
        // lacks the right or loses it.
        rights.granted = {"c_setup", "c_users", "c_groups", "c_camsetup"};
    }

    // The ids of the elements of the window's first content, in order, below its list or editor.
    static std::vector<std::string> buttons(Window const& window)
    {
        std::vector<std::string> ids;
        for (WindowButton const* const button : all<WindowButton>(window))
            ids.push_back(button->id().getUTF8());
        return ids;
    }

    // As members of the fixture these are built before the constructor's body fills the settings,
    // and they outlive windows created inside a test.
    setting_fixture::Services services;
    dvr::Installed<dvr::CoreServices, PageRights> rights;
    dvr::Installed<dvr::SettingsTransfer, PageTransfer> transfer;
    dvr::Installed<dvr::Directory, editors_fixture::ListDirectory> directory;
    dvr::Installed<dvr::GlobalState, editors_fixture::Globals> globals;
};

// Encodes by length and not up to a zero byte, so a test can also upload bytes that are not valid
// text.
std::string pageBase64(std::string const& bytes)
{
    return dvr::base64encode(bytes.data(), static_cast<unsigned>(bytes.size()));
}

} // namespace

SUITE(SettingsWindows)
{
    TEST_FIXTURE(PagesFixture, TheGlobalPagesShowTheirGroupAndTheTransferButtonsOnlyWhenAsked)
    {
        GeneralSettingsWindow admin(true);
        CHECK_EQUAL("globalsettings", admin.id().getUTF8());
        CHECK_EQUAL("images/sprite_32[75].png", admin.content()->icon().getUTF8());
        // Compares the whole set of rights, so a page that asked for more than Setup would fail
        // too.
        CHECK(admin.rightsRequired().rights() == Window::AccessRights({Window::Setup}).rights());
        CHECK(admin.element(u("settingrow-globallanguage")) != nullptr);
        // "theme" belongs to grp_interface. A page that ignored its group and listed all settings
        // would show this row.
        CHECK(admin.content()->element(u("settingrow-globaltheme")) == nullptr);
        // The row of buttons follows the settings editor.
        auto const& children = admin.content()->children();
        // The size is tested first, so front() is not called on an empty list.
        CHECK(children.size() == 2 && dynamic_cast<WindowSettingSet*>(children.front()) != nullptr);
        CHECK((buttons(admin) == std::vector<std::string>{"exportsettings", "importsettings"}));

        GeneralSettingsWindow plain(false);
        CHECK(buttons(plain).empty());
        // Without the buttons their row is missing altogether; no empty container is left behind
        // the editor.
        CHECK_EQUAL(1u, plain.content()->children().size());

        UsersSettingsWindow users;
        CHECK_EQUAL("users", users.id().getUTF8());
        CHECK_EQUAL("images/sprite_32[76].png", users.content()->icon().getUTF8());
        CHECK_EQUAL(1u, all<WindowSettingSet>(users).size());
        CHECK(users.content()->element(u("settingrow-globallanguage")) == nullptr);

        // The general class takes the settings, group, title and id from its caller. No icon is
        // passed, and the page then has none.
        SettingsWindow interface(&globals.settings, u("grp_interface"), u("Interface"), u("interface"));
        CHECK_EQUAL("interface", interface.id().getUTF8());
        CHECK_EQUAL("Interface", interface.content()->title().getUTF8());
        CHECK(interface.content()->icon().empty());
    }

    TEST_FIXTURE(PagesFixture, ExportDownloadsTheSettingsTextUnderTheProductNameAndLocalMinute)
    {
        char const* const zone = std::getenv("TZ");
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        std::string const saved = zone != nullptr ? zone : "";
        // The expected names contain a clock time, and the file name uses local time. Fixing the
        // zone to UTC makes them the same on any machine, and tzset makes the C library take up
        // the change.
        setenv("TZ", "UTC", 1);
        tzset();
        // 5 March 2024, 14:07:59 and 14:07:00 share a name; 14:08 gives the next.
        CHECK_EQUAL((getProductName() + u("-2024-03-05_1407.conf")).getUTF8(),
                    GeneralSettingsWindow::exportFileName(1709647679).getUTF8());
        // The seconds are cut off and not rounded: 14:07:00 and 14:07:59 both give 1407.
        CHECK_EQUAL(GeneralSettingsWindow::exportFileName(1709647620).getUTF8(),
                    GeneralSettingsWindow::exportFileName(1709647679).getUTF8());
        CHECK_EQUAL((getProductName() + u("-2024-03-05_1408.conf")).getUTF8(),
                    GeneralSettingsWindow::exportFileName(1709647680).getUTF8());
        // An unset TZ and an empty one mean different things to the C library, so the two cases
        // are restored separately. A failed CHECK does not leave the test, so this code is still
        // reached after one.
        if (zone != nullptr)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        // Needed again after the restore; otherwise the names built below could still follow UTC.
        tzset();

        GeneralSettingsWindow window(true);
        PageRequests requests(window);
        find<WindowButton>(window, "exportsettings")->click({});
        CHECK_EQUAL(1u, requests.saved.size());
        // CHECK reports a failure and goes on, so the list must be tested before it is indexed.
        if (!requests.saved.empty()) {
            CHECK_EQUAL("set global global language en\n", requests.saved[0].first);
            CHECK_EQUAL(GeneralSettingsWindow::exportFileName(std::time(nullptr)).getUTF8(), requests.saved[0].second);
        }
        // PageRights taken away after the page was opened: no download.
        rights.granted.erase("c_setup");
        find<WindowButton>(window, "exportsettings")->click({});
        // Still the one download from before: the second click added nothing.
        CHECK_EQUAL(1u, requests.saved.size());
    }

    TEST_FIXTURE(PagesFixture, ImportOpensTheDialogAtOnce)
    {
        GeneralSettingsWindow window(true);
        PageRequests requests(window);
        // The request is expected as soon as click() returns, without any further event handling
        // in between.
        find<WindowButton>(window, "importsettings")->click({});
        CHECK_EQUAL(1u, requests.dialogs.size());
        CHECK(!requests.dialogs.empty() && dynamic_cast<ImportSettingsDialog*>(requests.dialogs[0].get()) != nullptr);
    }

    TEST_FIXTURE(PagesFixture, AnAnalyticsPageOffersRemovalToCameraSetupAndRemovesByName)
    {
        // The test holds the object through a counted handle. Letting go of it further down is how
        // the test makes the object disappear under an open window.
        dvrSharedObject<analytics::BaseObject> object(new analytics::MotionDetector_Object());
        object->getSettingSet()->setSn(u("name"), u("md1"));
        object->getSettingSet()->add(u("sensitivity"), u("Sensitivity"), {}, {DVR_TEXT, DVR_VALUE_STRING});

        rights.granted.erase("c_camsetup");
        AnalyticSettingsWindow viewer(object);
        CHECK_EQUAL("analyzersettings", viewer.id().getUTF8());
        // Opening the page takes no right at all; c_camsetup decides only about the removal.
        CHECK(viewer.rightsRequired().empty());
        CHECK_EQUAL("/images/analyzer.png", viewer.content()->icon().getUTF8());
        // The object's own "Reset analyzer" button is among its settings; "remove" is not offered.
        std::vector<std::string> const shown = buttons(viewer);
        CHECK(std::find(shown.begin(), shown.end(), "remove") == shown.end());
        // The user without the right still gets the object's settings, not a blank page.
        CHECK_EQUAL(1u, all<WindowSettingSet>(viewer).size());

        rights.granted.insert("c_camsetup");
        AnalyticSettingsWindow setup(object);
        // With the right, the content starts with a list of two elements whose first is a button.
        // The cast yields null for another class, which the check below catches before using it.
        auto const* const list = dynamic_cast<WindowList const*>(setup.content()->children().front());
        CHECK(list != nullptr && list->children().size() == 2 &&
              dynamic_cast<WindowButton*>(list->children().front()) != nullptr);
        // The click checks the right again.
        rights.granted.erase("c_camsetup");
        // This window was built while the right was held, so its button exists. The click then
        // sends no command but closes the window all the same.
        find<WindowButton>(setup, "remove")->click({});
        CHECK(rights.commands.empty());
        CHECK(setup.isCloseRequested());

        rights.granted.insert("c_camsetup");
        AnalyticSettingsWindow again(object);
        find<WindowButton>(again, "remove")->click({});
        // The object is named by getName() in the command, and exactly one command may be
        // recorded.
        CHECK((rights.commands == std::vector<std::string>{"del " + object->getName().getUTF8()}));

        AnalyticSettingsWindow gone(object);
        // Empties the last counted handle. The windows opened above do not keep the object alive,
        // as the next check shows.
        object = {};
        CHECK(!gone.object());
        find<WindowButton>(gone, "remove")->click({});
        // The one command is the earlier removal. With its object gone the page sends nothing and
        // just closes.
        CHECK_EQUAL(1u, rights.commands.size());
        CHECK(gone.isCloseRequested());

        // A page made for no object has no content at all, so callers must test content() before
        // using it.
        AnalyticSettingsWindow empty{dvrSharedObject<analytics::BaseObject>()};
        CHECK(empty.content() == nullptr);
    }
}

SUITE(ImportSettingsDialog)
{
    // Derives from PagesFixture, so rights, transfer and the other services exist before the
    // dialog member is built and are still there when it is destroyed.
    struct ImportFixture : PagesFixture {
        ImportFixture() : dialog(std::chrono::milliseconds(0)) {}
        // Looks the element up by id on each call, as choices() does, so no pointer is kept
        // between steps.
        WindowCheckBox* everything() const { return find<WindowCheckBox>(dialog, "importeverything"); }
        WindowMultiChoice* choices() const { return find<WindowMultiChoice>(dialog, "importsettingscategories"); }
        // Sends one toggle in the form the list expects: the id of the choice and its new state as
        // the text "1" or "0".
        void choose(char const* id, bool on)
        {
            choices()->change({{u("id"), u(id)}, {u("selected"), on ? u("1") : u("0")}});
        }
        // Submits the upload as the text of the "fileimport" field. The value goes in unchanged,
        // so callers encode it themselves or pass something broken.
        void submit(std::string const& value)
        {
            dialog.content()->submit({{u("fileimport"), dvr::UString::fromUTF8(value)}}, {});
        }
        std::string error() const { return find<WindowText>(dialog, "errorText")->text().getUTF8(); }
        ImportSettingsDialog dialog;
    };

    TEST_FIXTURE(ImportFixture, TheDialogStartsWithEverythingAndNeedsTheRightsOfAnImport)
    {
        // The dialog class has its own static id(), which takes a category and hides the one
        // inherited from Window. The cast reaches the window's id.
        CHECK_EQUAL("importsettingsdialog", static_cast<Window const&>(dialog).id().getUTF8());
        CHECK(dialog.size() == (math::Size_template<int>{400, 350}));
        CHECK_EQUAL("importsettings", dialog.content()->id().getUTF8());
        CHECK(everything()->isChecked());
        // While "everything" is checked, the single categories cannot be chosen.
        CHECK(choices()->isDisabled());
        CHECK_EQUAL(2u, choices()->choices().size());
        CHECK(find<WindowFile>(dialog, "fileimport") != nullptr);
        // Compares the whole set: an import can touch settings, users and groups, so all three
        // rights are demanded, and no others.
        CHECK(dialog.rightsRequired().rights() ==
              Window::AccessRights({Window::Setup, Window::Users, Window::Groups}).rights());

        struct Case {
            int category;
            char const* text;
        };
        // The categories are single bits. The value 3 combines two of them and is no category
        // itself, so its id is empty.
        for (Case const c : {Case{1, "everything"}, Case{2, "users"}, Case{4, "storages"}, Case{3, ""}})
            CHECK_EQUAL(c.text, ImportSettingsDialog::id(static_cast<dvr::SettingCategory>(c.category)).getUTF8());
        // Ids that are not recognised fall back to Everything. The comparison respects case, so
        // "Users" counts as unknown.
        for (char const* other : {"everything", "", "Users", "x"})
            CHECK(ImportSettingsDialog::settingCategory(u(other)) == dvr::SettingCategory::Everything);
        CHECK(ImportSettingsDialog::settingCategory(u("storages")) == dvr::SettingCategory::Storages);
    }

    // Each case: the steps ("E1"/"E0" the check box, "+u"/"-u"/"+s"/"-s" the choices), the mask queued
    // (-1: refused, nothing queued).
    TEST(TheQueuedMaskFollowsTheChoices)
    {
        struct Case {
            std::vector<std::string> steps;
            int mask;
        };
        // The mask adds up the chosen bits: users 2 and storages 4 give 6. "Everything" is 1 on
        // its own and is not combined with marks made earlier. With neither "everything" nor a
        // mark there is nothing to import, and the submit is refused.
        Case const cases[] = {
            {{}, 1},
            {{"E0", "+u"}, 2},
            {{"E0", "+u", "+s"}, 6},
            {{"E0", "+s", "-s", "-u"}, -1},
            {{"E0"}, -1},
            // Marks made before "everything" came back count again once it goes.
            {{"E0", "+u", "E1", "E0"}, 2},
            {{"E0", "+u", "E1"}, 1},
        };
        for (Case const& c : cases) {
            // A new fixture per case, because the marks, the queue and the closed state of one
            // case would spoil the next.
            ImportFixture f;
            std::string name;
            for (std::string const& step : c.steps) {
                // Collects the steps as a label, so a failure message tells which row of the table
                // it came from.
                name += step + " ";
                if (step[0] == 'E')
                    f.everything()->change(step == "E1" ? u("true") : u("false"));
                else
                    f.choose(step[1] == 'u' ? "users" : "storages", step[0] == '+');
            }
            // The upload is the same good one in every case, which leaves the choices as the only
            // reason for a refusal.
            f.submit(pageBase64("adduser a\n"));
            // A refusal has three signs together: nothing queued, the dialog still open for
            // another try, and a message.
            if (c.mask < 0) {
                CHECK_CASE(name, f.transfer.queued.empty());
                CHECK_CASE(name, !f.dialog.isCloseRequested());
                CHECK_CASE(name, !f.error().empty());
            } else {
                CHECK_CASE_EQUAL(name, 1u, f.transfer.queued.size());
                if (!f.transfer.queued.empty())
                    CHECK_CASE_EQUAL(name, c.mask, f.transfer.queued[0].second);
                CHECK_CASE(name, f.dialog.isCloseRequested());
            }
        }
    }

    TEST(BadUploadsAreRefusedAndAGoodOneAfterwardsGoesThrough)
    {
        struct Case {
            char const* name;
            std::string value;
            char const* queued; // null: refused with "Invalid file encoding"
        };
        // A line break inside the encoded text is refused, but text after the padding is not
        // looked at: two bytes need one "=", so the tail of the fourth case lies behind it. The
        // bytes FF and FE do not occur in UTF-8, so the third case decodes but is no text.
        Case const cases[] = {
            {"a line break", "YWRk\ndXNlcg==", nullptr},
            {"no file", "", nullptr},
            {"not UTF-8", pageBase64("\xff\xfe\xfd"), nullptr},
            {"text after the first = is ignored", pageBase64("ab") + "\n !!", "ab"},
            {"a settings file", pageBase64("adduser a\n"), "adduser a\n"},
        };
        for (Case const& c : cases) {
            ImportFixture f;
            f.submit(c.value);
            if (c.queued == nullptr) {
                // The three refused uploads share one message, whichever step turned them down.
                CHECK_CASE_EQUAL(c.name, "Invalid file encoding", f.error());
                CHECK_CASE(c.name, f.transfer.queued.empty() && !f.dialog.isCloseRequested());
                // Sent to the same dialog, to show that a refusal leaves it usable: the old
                // message is cleared and the import goes through.
                f.submit(pageBase64("adduser b\n"));
                CHECK_CASE_EQUAL(c.name, "", f.error());
                CHECK_CASE(c.name, f.dialog.isCloseRequested());
            } else {
                // The size is tested before the element is read. The comparison is by content,
                // since the left side is a std::string.
                CHECK_CASE(c.name, f.transfer.queued.size() == 1 && f.transfer.queued[0].first == c.queued);
            }
        }
    }

    TEST_FIXTURE(ImportFixture, RightsAreCheckedAgainAtTheSubmission)
    {
        // The dialog was built with all rights by the fixture. Losing one of the three afterwards
        // is enough to refuse the import, and the dialog stays open with a message.
        rights.granted.erase("c_users");
        submit(pageBase64("adduser a\n"));
        CHECK(transfer.queued.empty());
        CHECK(!dialog.isCloseRequested());
        CHECK(!error().empty());
    }
}
