// The save video dialog: its window, the checks of its submit in their order, and the camera names
// it keeps as the user switches choices.
#include "windows/save_video_dialog.h"

#include "cameras/playback_camera.h"
#include "objects/setting_set.h"
#include "playback/view.h"
#include "runtime/service.h"
#include "testing/case_check.h"
#include "users/global_state.h"
#include "window/tests/window_fixture.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_multi_choice.h"
#include "window/window_request_events.h"

#include <UnitTest++/UnitTestPP.h>

#include <optional>
#include <string>

using window_fixture::EventRecorder;
using window_fixture::xmlOf;

namespace {

// Global settings with the export qualities that start-up gives them.
class ExportQualities : public dvr::GlobalState {
public:
    ExportQualities()
    {
        m_settings.add(dvr::US("exportquality"), dvr::US("Video export quality"), dvr::UString(),
                       dvrSetting::Type{DVR_HIDDEN, DVR_VALUE_INT});
        // The order given here is the order of the choices in the dialog, and the value written as
        // text becomes the choice's id, so "Normal" appears with id "50". Only the first entry
        // spells out std::pair; it fixes the element type for the others.
        for (auto const& [label, value] : {std::pair{"Best", 100}, {"Normal", 50}, {"Low", 0}})
            m_settings.addOption(dvr::US("exportquality"), dvr::UString::fromUTF8(label), value,
                                 dvr::UString() << value);
    }
    dvrSettingSet* globalSettings() override { return &m_settings; }
    bool isInitializing() override { return false; }

private:
    dvrSettingSet m_settings;
};

// Holds copies, so it can be examined after the dialog that raised the events has been destroyed.
// An empty optional means that the event did not come.
struct Outcome {
    std::optional<KVideoConfigEvent> request;
    std::optional<dvr::UString> notice;
};

// What OK raised for a dialog over begin..end with the submitted texts (none: the field is missing).
Outcome submit(dvrTime begin, dvrTime end, std::optional<char const*> quality, std::optional<char const*> resolution)
{
    // Installed before the dialog is built, because the dialog takes its quality choices from the
    // global settings, and declared first so that it outlasts the dialog.
    dvr::Installed<dvr::GlobalState, ExportQualities> const globals;
    KSaveVideoDialog dialog(dvrSharedObject<dvrView>(), {dvr::US("a")}, begin, end);
    Outcome outcome;
    // Bound by hand because the request's own values are wanted afterwards. The handler copies the
    // event, since the reference it receives is good only during the call.
    dialog.Bind(wxEventTypeTag<wxEvent>(KEVT_VIDEO_CONFIG_SUBMITTED), [&](wxEvent& event) {
        if (auto const* request = dynamic_cast<KVideoConfigEvent const*>(&event))
            outcome.request.emplace(*request);
    });
    EventRecorder const notices(dialog, {KEVT_NOTICE_REQUESTED});
    KWindowElementContainerEvent::Values values;
    // An absent optional leaves the key out entirely, so "no quality" differs from a quality with
    // an empty text.
    if (quality)
        values[dvr::US("quality")] = dvr::UString::fromUTF8(*quality);
    if (resolution)
        values[dvr::US("resolution")] = dvr::UString::fromUTF8(*resolution);
    dialog.content()->submit(values, {});
    // Only the first notice is looked at. With none raised the pointer is null and the outcome
    // keeps its empty optional.
    if (auto const* notice = notices.at<KWindowEvent>(0))
        outcome.notice = notice->firstText();
    // Closed after every OK, valid or not.
    CHECK(dialog.isCloseRequested());
    return outcome;
}

// Reports one switch of the camera list as the page would: the camera's id and "1" for on or "0"
// for off. A missing list ends the test.
void toggle(KSaveVideoDialog& dialog, char const* id, bool selected)
{
    auto* const choices = dynamic_cast<WindowMultiChoice*>(dialog.element(dvr::US("videocameras")));
    REQUIRE CHECK(choices != nullptr);
    choices->change(
        {{dvr::US("id"), dvr::UString::fromUTF8(id)}, {dvr::US("selected"), dvr::US(selected ? "1" : "0")}});
}

} // namespace

SUITE(SaveVideoDialog)
{
    TEST(WindowWithTheQualitiesTheSizesAndTheCameras)
    {
        dvr::Installed<dvr::GlobalState, ExportQualities> const globals;
        KSaveVideoDialog const dialog(dvrSharedObject<dvrView>(), {}, dvrTime(1000, 0), dvrTime(1060, 0));
        std::string xml = xmlOf(dialog);
        // The content area's id is random.
        std::size_t const id = xml.find("<content id=\"") + 13;
        xml.replace(id, xml.find('"', id) - id, "*");
        // Checks the preselected choices as well: "Best" for the quality and 1280x720 for the
        // resolution. Without a view and without names the camera list has no entries.
        CHECK_EQUAL("<window draggable=\"true\" fullscreen=\"false\" height=\"450\" id=\"savevideo\" "
                    "resizable=\"true\" title=\"Save Video\" type=\"dialog\" width=\"400\">"
                    "<content id=\"*\" title=\"\"><list>"
                    "<text text=\"Quality\" type=\"normal\"/>"
                    "<select id=\"quality\"><choice id=\"100\" label=\"Best\" selected=\"true\"/>"
                    "<choice id=\"50\" label=\"Normal\"/><choice id=\"0\" label=\"Low\"/></select>"
                    "<text text=\"Resolution\" type=\"normal\"/>"
                    "<select id=\"resolution\"><choice id=\"352x240\" label=\"352x240 (NTSC)\"/>"
                    "<choice id=\"352x288\" label=\"352x288 (PAL)\"/><choice id=\"704x480\" label=\"704x480 (NTSC)\"/>"
                    "<choice id=\"704x576\" label=\"704x576 (PAL)\"/>"
                    "<choice id=\"1280x720\" label=\"1280x720\" selected=\"true\"/>"
                    "<choice id=\"1280x1024\" label=\"1280x1024\"/><choice id=\"1360x768\" label=\"1360x768\"/>"
                    "<choice id=\"1600x1200\" label=\"1600x1200\"/><choice id=\"1920x1080\" label=\"1920x1080\"/>"
                    "<choice id=\"3840x2160\" label=\"3840x2160\"/></select>"
                    "<text text=\"Cameras\" type=\"normal\"/>"
                    "<multichoice height=\"100\" id=\"videocameras\" width=\"-1\"/></list>"
                    "<row buttonrow=\"true\"><button controltype=\"submit\" id=\"ok\" label=\"OK\"/>"
                    "<button controltype=\"close\" id=\"cancel\" label=\"Cancel\"/></row></content></window>",
                    xml);
    }

    TEST(SubmitChecksInOrderAndClampsTheQuality)
    {
        dvrTime const begin(1000, 0);
        dvrTime const end(1060, 0);
        // Rows mostly vary one field and keep the rest valid. Each side must lie in 1 to 2000, so
        // 2000x2000 and 1x1 pass while 1280x2001 and 0x720 fail, and exactly one "x" must separate
        // them. Times are compared in whole seconds: 1000 s with 900 to 1000 s with 100 passes, a
        // begin at 1061 s with an end at 1060 s does not, and neither time may be at 0 s.
        struct Case {
            char const* name;
            dvrTime begin;
            dvrTime end;
            std::optional<char const*> quality;
            std::optional<char const*> resolution;
            bool valid;
            // Expected after clamping to 0 to 100. A poor quality does not refuse the request: 250
            // gives 100, -3 gives 0, and fourteen nines give 100 instead of wrapping round.
            // Leading blanks, a plus sign and a tail are tolerated, so "  +60abc" gives 60, while
            // a text without digits or a missing field gives 0. In refused rows this and the two
            // sides are not looked at.
            int quality_;
            int width;
            int height;
        } const cases[] = {
            {"full HD passes", begin, end, "50", "1920x1080", true, 50, 1920, 1080},
            {"the largest size passes", begin, end, "100", "2000x2000", true, 100, 2000, 2000},
            {"the smallest size passes", begin, end, "0", "1x1", true, 0, 1, 1},
            {"4K is wider than 2000", begin, end, "100", "3840x2160", false, 0, 0, 0},
            {"a height above 2000", begin, end, "100", "1280x2001", false, 0, 0, 0},
            {"a width of 0", begin, end, "100", "0x720", false, 0, 0, 0},
            {"a negative height", begin, end, "100", "1280x-720", false, 0, 0, 0},
            {"no x", begin, end, "100", "1280", false, 0, 0, 0},
            {"two x", begin, end, "100", "1280x720x3", false, 0, 0, 0},
            {"no resolution", begin, end, "100", std::nullopt, false, 0, 0, 0},
            {"equal seconds pass", dvrTime(1000, 900), dvrTime(1000, 100), "50", "1280x720", true, 50, 1280, 720},
            {"a begin one second after the end", dvrTime(1061, 0), end, "50", "1280x720", false, 0, 0, 0},
            {"a begin at 0 s", dvrTime(0, 0), end, "50", "1280x720", false, 0, 0, 0},
            {"an end at 0 s", begin, dvrTime(0, 0), "50", "1280x720", false, 0, 0, 0},
            {"a quality above 100", begin, end, "250", "1280x720", true, 100, 1280, 720},
            {"a negative quality", begin, end, "-3", "1280x720", true, 0, 1280, 720},
            {"a quality beyond the int range", begin, end, "99999999999999", "1280x720", true, 100, 1280, 720},
            {"a quality with blanks, a sign and a tail", begin, end, "  +60abc", "1280x720", true, 60, 1280, 720},
            {"a quality without digits", begin, end, "Best", "1280x720", true, 0, 1280, 720},
            {"no quality", begin, end, std::nullopt, "1280x720", true, 0, 1280, 720},
            {"sides with blanks", begin, end, "50", "640 x 480", true, 50, 640, 480},
        };
        for (Case const& c : cases) {
            Outcome const outcome = submit(c.begin, c.end, c.quality, c.resolution);
            // A refused submission raises no request at all, so the presence of the event is the
            // verdict.
            CHECK_CASE_EQUAL(c.name, c.valid, outcome.request.has_value());
            // Request and notice exclude each other: a valid row must stay without a notice, a
            // refused one must tell "Error".
            CHECK_CASE_EQUAL(c.name, c.valid ? "<none>" : "Error",
                             outcome.notice.value_or(dvr::US("<none>")).getUTF8());
            // A refused row has no request to take further values from.
            if (!outcome.request)
                continue;
            KVideoConfigEvent const& request = *outcome.request;
            CHECK_CASE_EQUAL(c.name, c.quality_, request.quality());
            CHECK_CASE_EQUAL(c.name, c.width, request.resolution().GetWidth());
            CHECK_CASE_EQUAL(c.name, c.height, request.resolution().GetHeight());
            // Both times are passed on as they were given, also in the row where they fall within
            // the same second.
            CHECK_CASE(c.name, request.begin() == c.begin && request.end() == c.end);
            CHECK_CASE(c.name, request.codec() == dvrCodec::MPEG4);
            // No view, so nothing to export: still a request.
            CHECK_CASE(c.name, request.cameras() && request.cameras()->empty());
        }
    }

    TEST(ChosenNamesFollowTheSwitchesInTheirOrder)
    {
        dvr::Installed<dvr::GlobalState, ExportQualities> const globals;
        // "gone" names a camera that no view supplies. It has to stay in the list although it is
        // never switched here.
        KSaveVideoDialog dialog(dvrSharedObject<dvrView>(), {dvr::US("a"), dvr::US("b"), dvr::US("gone")},
                                dvrTime(1000, 0), dvrTime(1060, 0));
        // Switching off and on again moves a name to the end: a, b, gone becomes b, gone and then
        // b, gone, a.
        toggle(dialog, "a", false);
        toggle(dialog, "a", true);
        toggle(dialog, "c", true);
        // Switching on a name already chosen must not add it twice, so c stays a single entry
        // after a.
        toggle(dialog, "c", true);
        // Switching off a name that was not chosen changes nothing.
        toggle(dialog, "z", false);
        CHECK((std::vector<dvr::UString>{dvr::US("b"), dvr::US("gone"), dvr::US("a"), dvr::US("c")}) ==
              dialog.selectedNames());
    }
}
