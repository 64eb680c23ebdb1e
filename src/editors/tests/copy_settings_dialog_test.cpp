// Tests of the copy settings dialog: its note on refused objects, the copy button's state, the order
// of the copy and the rights check of every target when the copy runs.
#include "editors/copy_settings_dialog.h"

#include "editors/tests/editors_fixture.h"
#include "objects/tests/object_fixture.h"
#include "runtime/login_state.h"
#include "window/window_containers.h"
#include "window/window_inputs.h"
#include "window/window_multi_choice.h"
#include "window/window_text.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using editors_fixture::all;
using editors_fixture::find;
using setting_fixture::u;

namespace {

// Every "set" command that reaches one of the targets, as "target:setting=value", in order.
std::vector<std::string> g_applied;

class Target : public object_fixture::Sample {
public:
    explicit Target(char const* label)
    {
        setUUID(generateUUID());
        getSettingSet()->setSn(u("name"), u(label));
        getSettingSet()->add(u("title"), u("Title"), {}, {DVR_TEXT, DVR_VALUE_STRING});
    }
    void handleCommand(dvrCommand const& command) override
    {
        g_applied.push_back(getLabel().getUTF8() + ":" + command.param[2].getUTF8() + "=" + command.param[4].getUTF8());
        Sample::handleCommand(command);
    }
};

// Rights answered by the test; everything else goes to the recording services.
class Rights : public objects_fixture::CoreServicesFake {
public:
    bool hasRights(dvr::UString const& right) override { return granted.count(right.getUTF8()) != 0; }
    bool hasCamRights(dvr::UString const&) override { return true; }
    std::set<std::string> granted;
};

struct CopyFixture {
    CopyFixture()
    {
        g_applied.clear();
        source.getSettingSet()->setI(u("count"), 7);
        source.getSettingSet()->setS(u("title"), u("copied"));
        settings = {*source.getSettingSet()->get(u("count")), *source.getSettingSet()->get(u("title"))};
        targets = {dvrSharedObject<dvrObject>(new Target("A")), dvrSharedObject<dvrObject>(new Target("B"))};
        g_applied.clear();
    }

    void toggle(WindowMultiChoice* list, dvr::UString const& id, bool on)
    {
        list->change({{u("id"), id}, {u("selected"), on ? u("1") : u("0")}});
    }

    setting_fixture::Services services;
    dvr::Installed<dvr::CoreServices, Rights> rights;
    Target source{"source"};
    std::vector<dvrSetting> settings;
    KCopySettingsDialog::Objects targets;
};

} // namespace

SUITE(KCopySettingsDialog)
{
    TEST_FIXTURE(CopyFixture, TheNoteCountsTheRefusedObjects)
    {
        struct Case {
            std::size_t refused;
            char const* note; // empty: no note and no line break
        };
        Case const cases[] = {
            {0, ""},
            {1, "Settings can only be copied to same type of devices.\nThese settings can not be copied to 1 device "
                "in this system."},
            {2, "Settings can only be copied to same type of devices.\nThese settings can not be copied to 2 "
                "devices in this system."},
        };
        for (Case const& c : cases) {
            KCopySettingsDialog::Objects refused;
            for (std::size_t i = 0; i < c.refused; ++i)
                refused.emplace_back(new Target("refused"));
            KCopySettingsDialog const dialog(settings, targets, refused);
            std::vector<WindowText*> const texts = all<WindowText>(dialog);
            CHECK_EQUAL(c.refused == 0 ? 0u : 1u, all<WindowLineBreak>(dialog).size());
            CHECK_EQUAL(std::string(c.note), c.refused == 0 ? std::string() : texts.back()->text().getUTF8());
            CHECK_EQUAL("To cameras:", texts[1]->text().getUTF8());
        }
        KCopySettingsDialog const dialog(settings, targets, {});
        CHECK(dialog.rightsRequired() & Window::Setup);
        CHECK_EQUAL("copysettingsdialogs", dialog.id().getUTF8());
    }

    TEST_FIXTURE(CopyFixture, TheCopyButtonWaitsForASettingAndATarget)
    {
        KCopySettingsDialog dialog(settings, targets, {});
        auto* const settingList = find<WindowMultiChoice>(dialog, "settingstobecopied");
        auto* const targetList = find<WindowMultiChoice>(dialog, "targetobjects");
        auto* const button = find<WindowButton>(dialog, "copysettingsbutton");
        REQUIRE CHECK(settingList != nullptr && targetList != nullptr && button != nullptr);
        CHECK(settingList->showsSelectAllButton());
        CHECK(button->isDisabled());
        toggle(settingList, u("count"), true);
        CHECK(button->isDisabled());
        toggle(targetList, targets[0]->getName(), true);
        CHECK(!button->isDisabled());
        toggle(settingList, u("count"), false);
        CHECK(button->isDisabled());
    }

    TEST_FIXTURE(CopyFixture, SettingsAreCopiedInTheOrderSelectedAfterTheCloseRequest)
    {
        rights.granted = {"c_devsetup"};
        KCopySettingsDialog dialog(settings, targets, {});
        auto* const settingList = find<WindowMultiChoice>(dialog, "settingstobecopied");
        auto* const targetList = find<WindowMultiChoice>(dialog, "targetobjects");
        toggle(settingList, u("title"), true);
        toggle(settingList, u("count"), true);
        toggle(targetList, targets[1]->getName(), true);
        toggle(targetList, targets[0]->getName(), true);
        source.getSettingSet()->setI(u("count"), 99); // the copy keeps the value it was made with
        g_applied.clear();
        find<WindowButton>(dialog, "copysettingsbutton")->click({});
        CHECK(dialog.isCloseRequested());
        std::vector<std::string> const expected = {"B:title=copied", "A:title=copied", "B:count=7", "A:count=7"};
        CHECK(expected == g_applied);
    }

    TEST_FIXTURE(CopyFixture, TargetsTheLoginMayNotAdjustAreLeftAlone)
    {
        KCopySettingsDialog dialog(settings, targets, {});
        toggle(find<WindowMultiChoice>(dialog, "settingstobecopied"), u("count"), true);
        toggle(find<WindowMultiChoice>(dialog, "targetobjects"), targets[0]->getName(), true);
        find<WindowButton>(dialog, "copysettingsbutton")->click({});
        CHECK(g_applied.empty());
        CHECK_EQUAL(0, targets[0]->getSettingSet()->getI(u("count")));
    }
}
