// The clip export dialog: what its confirmation raises, and cancelling.
#include "windows/save_video_dialog.h"

#include "cameras/playback_camera.h"
#include "playback/view.h"
#include "testing/case_check.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"

#include <UnitTest++/UnitTestPP.h>

#include <optional>

namespace {

// What the dialog raised when the form was submitted with the quality text (none: no such field).
std::optional<KVideoConfigEvent> confirm(std::optional<char const*> quality)
{
    KSaveVideoDialog dialog(dvrSharedObject<dvrView>(), {dvr::US("a")}, dvrTime(1000, 0), dvrTime(1060, 0));
    std::optional<KVideoConfigEvent> raised;
    dialog.Bind(wxEventTypeTag<wxEvent>(KEVT_VIDEO_CONFIG_SUBMITTED), [&](wxEvent& event) {
        if (auto const* config = dynamic_cast<KVideoConfigEvent const*>(&event))
            raised.emplace(*config);
    });
    KWindowElementContainerEvent::Values values;
    if (quality)
        values[dvr::US("quality")] = dvr::UString::fromUTF8(*quality);
    dialog.content()->submit(values, {});
    CHECK(dialog.isCloseRequested());
    return raised;
}

} // namespace

SUITE(SaveVideoDialog)
{
    TEST(ConfirmingRaisesTheRangeAndTheQualityWithinItsBounds)
    {
        struct Case {
            char const* name;
            std::optional<char const*> quality;
            int expected;
        } const cases[] = {
            {"the browser's quality", "60", 60},
            {"none given", std::nullopt, KSaveVideoDialog::s_defaultQuality},
            {"an empty text", "", KSaveVideoDialog::s_defaultQuality},
            {"above the bound", "250", 100},
            {"below the bound", "-3", 1},
        };
        for (Case const& c : cases) {
            std::optional<KVideoConfigEvent> const raised = confirm(c.quality);
            CHECK_CASE(c.name, raised.has_value());
            if (!raised)
                continue;
            CHECK_CASE_EQUAL(c.name, c.expected, raised->quality());
            CHECK_CASE(c.name, raised->begin() == dvrTime(1000, 0) && raised->end() == dvrTime(1060, 0));
            CHECK_CASE(c.name, raised->codec() == dvrCodec::MPEG4);
            // Without a view no playback camera is chosen.
            CHECK_CASE(c.name, raised->cameras() && raised->cameras()->empty());
        }
    }
}
