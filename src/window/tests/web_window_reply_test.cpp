// Tests of reading the browser's camera panel replies, and of the list of device settings window
// creators.
#include "window/web_window_reply.h"

#include "devices/device.h"
#include "runtime/shared_object.h"
#include "testing/case_check.h"
#include "window/device_settings_window_creators.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

DeviceSettingsWindow* refusingCreator(dvrSharedObject<dvrDevice> const&)
{
    return nullptr;
}

DeviceSettingsWindow* acceptingCreator(dvrSharedObject<dvrDevice> const&)
{
    static int token = 0;
    return reinterpret_cast<DeviceSettingsWindow*>(&token);
}

// Appended while the test program starts, as the units of device windows append theirs.
DeviceSettingsWindowSubtypeAdder const refusingAdder(&refusingCreator);
DeviceSettingsWindowSubtypeAdder const acceptingAdder(&acceptingCreator);
DeviceSettingsWindowSubtypeAdder const nullAdder(nullptr);

} // namespace

SUITE(WebWindowReplies)
{
    TEST(CameraPanelRepliesAreReadFromTheirJson)
    {
        struct Case {
            char const* name;
            char const* json;
            bool parsed;
            WebCameraPanelReply::Kind kind;
            char const* value;
            int areaId;
            std::size_t areas;
        } const cases[] = {
            {"mask", R"({"type":"maskchanged","value":"0101"})", true, WebCameraPanelReply::MaskChanged, "0101", -1, 0},
            {"selected by number", R"({"type":"areaselected","value":7})", true, WebCameraPanelReply::AreaSelected,
             "", 7, 0},
            {"removed by text", R"({"type":"arearemoved","value":"3"})", true, WebCameraPanelReply::AreaRemoved, "3",
             3, 0},
            {"id absent", R"({"type":"areaselected"})", true, WebCameraPanelReply::AreaSelected, "", -1, 0},
            {"id not a number", R"({"type":"areaselected","value":"3x"})", true, WebCameraPanelReply::AreaSelected,
             "3x", -1, 0},
            {"id too large", R"({"type":"areaselected","value":99999999999})", true,
             WebCameraPanelReply::AreaSelected, "", -1, 0},
            {"unknown type", R"({"type":"x"})", true, WebCameraPanelReply::Other, "", -1, 0},
            {"no type", R"({})", true, WebCameraPanelReply::Other, "", -1, 0},
            {"created", R"({"type":"areacreated","areas":{"id":7,"type":"line","points":[[0.1,0.2],[0.3,0.4]]}})",
             true, WebCameraPanelReply::AreaCreated, "", -1, 1},
            {"changed",
             R"({"type":"areaschanged","areas":[{"id":1,"type":"closed","points":[[0,0]]},{"id":2},5]})", true,
             WebCameraPanelReply::AreasChanged, "", -1, 3},
            {"not an object", R"([1,2])", false, WebCameraPanelReply::Other, "", -1, 0},
            {"not json", "{type:", false, WebCameraPanelReply::Other, "", -1, 0},
        };
        for (auto const& test : cases) {
            std::optional<WebCameraPanelReply> const reply = WebCameraPanelReply::parse(test.json);
            CHECK_CASE_EQUAL(test.name, test.parsed, reply.has_value());
            if (!reply)
                continue;
            CHECK_CASE_EQUAL(test.name, int(test.kind), int(reply->kind));
            CHECK_CASE_EQUAL(test.name, std::string(test.value), reply->value.getUTF8());
            CHECK_CASE_EQUAL(test.name, test.areaId, reply->areaId);
            CHECK_CASE_EQUAL(test.name, test.areas, reply->areas.size());
        }
    }

    TEST(AreasCarryTheirIdKindAndPoints)
    {
        std::optional<WebCameraPanelReply> const reply = WebCameraPanelReply::parse(
            R"({"type":"areaschanged","areas":[{"id":4,"title":"Gate","type":"closed","points":[[0.25,0.5],[1,"x"],[0.75,1]]},
               {"id":"2","type":"line"}]})");
        CHECK(reply.has_value());
        if (!reply || reply->areas.size() != 2)
            return;
        analytics::ROI const& gate = reply->areas[0];
        CHECK_EQUAL(4, gate.getId());
        CHECK_EQUAL("Gate", gate.getTitle().getUTF8());
        CHECK(!gate.isLine());
        CHECK(gate.getPoints().size() == 2);
        CHECK(gate.getPoints()[0] == (analytics::ROI::Point{0.25, 0.5}));
        CHECK(gate.getPoints()[1] == (analytics::ROI::Point{0.75, 1}));
        CHECK_EQUAL(2, reply->areas[1].getId());
        CHECK(reply->areas[1].isLine() && !reply->areas[1].isValid());
    }

    TEST(RepliesAreBounded)
    {
        CHECK(!WebCameraPanelReply::parse("{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}"));
        std::string areas;
        for (int i = 0; i < 100; ++i)
            areas += std::string(i == 0 ? "" : ",") + "{\"id\":1}";
        std::string points;
        for (int i = 0; i < 1000; ++i)
            points += std::string(i == 0 ? "" : ",") + "[0.5,0.5]";
        std::optional<WebCameraPanelReply> const many = WebCameraPanelReply::parse(
            "{\"type\":\"areaschanged\",\"areas\":[" + areas + ",{\"points\":[" + points + "]}]}");
        CHECK(many.has_value() && many->areas.size() == WebCameraPanelReply::maxAreas);
        std::optional<WebCameraPanelReply> const wide =
            WebCameraPanelReply::parse("{\"type\":\"areacreated\",\"areas\":{\"points\":[" + points + "]}}");
        CHECK(wide.has_value() && wide->areas.size() == 1 &&
              wide->areas[0].getPoints().size() == WebCameraPanelReply::maxPoints);
        std::optional<WebCameraPanelReply> const longMask = WebCameraPanelReply::parse(
            "{\"type\":\"maskchanged\",\"value\":\"" + std::string(WebCameraPanelReply::maxValueBytes + 1, '1') + "\"}");
        CHECK(longMask.has_value() && longMask->value.empty());
    }

    TEST(DeviceSettingsWindowCreatorsAreAskedInTheOrderTheyWereAdded)
    {
        std::vector<DeviceSettingsWindowCreator> const& creators = deviceSettingsWindowCreators();
        CHECK_EQUAL(2u, creators.size());
        if (creators.size() == 2) {
            CHECK(creators[0] == &refusingCreator);
            CHECK(creators[1] == &acceptingCreator);
        }
        dvrSharedObject<dvrDevice> const none;
        CHECK(createDeviceSettingsWindowOfKind(none) == acceptingCreator(none));
    }
}
