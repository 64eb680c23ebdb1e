// Tests of reading the browser's window and camera panel replies, and of the list of device settings window
// creators.
#include "window/web_window_reply.h"

#include "devices/device.h"
#include "runtime/shared_object.h"
#include "testing/case_check.h"
#include "window/device_settings_window_creators.h"

#include <UnitTest++/UnitTestPP.h>

#include <json/json.h>

#include <map>
#include <memory>
#include <string>

namespace {

// Checks how the browser's JSON turns into WebWindowReply and WebCameraPanelReply objects, and in
// which order creators of device settings windows are asked. Replies are built on three levels:
// WebReply::webReply looks at the message type, WebWindowReply::create builds a reply without it,
// and WebCameraPanelReply::parse takes the panel's argument as text. The helpers in the suite
// parse literals and flatten maps into strings for comparison. The creators are registered by
// static objects before the tests run, and only the last test uses them.
DeviceSettingsWindow* refusingCreator(dvrSharedObject<dvrDevice> const&)
{
    return nullptr;
}

// Stands for a creator that knows the device. The result is the address of a static int, which is
// not null and is the same on each call. It may only be compared, since no window lies behind it.
DeviceSettingsWindow* acceptingCreator(dvrSharedObject<dvrDevice> const&)
{
    static int token = 0;
    return reinterpret_cast<DeviceSettingsWindow*>(&token);
}

// Appended while the test program starts, as the units of device windows append theirs.
DeviceSettingsWindowSubtypeAdder const refusingAdder(&refusingCreator);
// Static objects of one unit are constructed from top to bottom, so this creator lands behind the
// refusing one. The last test depends on that order.
DeviceSettingsWindowSubtypeAdder const acceptingAdder(&acceptingCreator);
// A null creator must not enter the list, or it would be called as a function later.
DeviceSettingsWindowSubtypeAdder const nullAdder(nullptr);

} // namespace

SUITE(WebWindowReplies)
{
    // Parses a test literal. A text that is not valid JSON fails here, so a typing mistake is not
    // taken for a reply that was refused.
    Json::Value json(std::string const& text)
    {
        Json::Value value;
        Json::Reader reader;
        CHECK(reader.parse(text, value));
        return value;
    }

    // Calls create directly, so these texts need no messagetype. The returned pointer is owned by
    // the caller.
    std::unique_ptr<WebWindowReply> reply(std::string const& text)
    {
        return std::unique_ptr<WebWindowReply>(WebWindowReply::create(json(text)));
    }

    // Writes a map as "key=value;" in key order, for example "name=cam;port=554;". An empty map
    // gives an empty string.
    std::string joined(std::map<dvr::UString, dvr::UString> const& map)
    {
        std::string text;
        for (auto const& [key, value] : map)
            text += key.getUTF8() + "=" + value.getUTF8() + ";";
        return text;
    }

    TEST(TheFactoryMakesWindowRepliesOnlyForTheWindowType)
    {
        // reply says whether an object is made at all, panel whether it is the camera panel kind.
        // A text as arg refuses a camera panel but not a button, and the type must match "window"
        // in letter case.
        struct Case {
            char const* name;
            char const* json;
            bool reply;
            bool panel;
        } const cases[] = {
            {"window", R"({"messagetype":"window"})", true, false},
            {"camera panel", R"({"messagetype":"window","elementType":"camerapanel"})", true, true},
            {"letter case", R"({"messagetype":"Window"})", false, false},
            {"no type", R"({"windowId":"w"})", false, false},
            {"type an array", R"({"messagetype":["window"]})", false, false},
            {"not an object", R"(["window"])", false, false},
            {"id an object", R"({"messagetype":"window","windowId":{}})", false, false},
            {"panel arg a string", R"({"messagetype":"window","elementType":"camerapanel","arg":"x"})", false, false},
            {"other element arg a string", R"({"messagetype":"window","elementType":"button","arg":"x"})", true, false},
        };
        for (auto const& test : cases) {
            std::unique_ptr<WebReply> const made(WebReply::webReply(json(test.json)));
            CHECK_CASE_EQUAL(test.name, test.reply, made != nullptr);
            // The cast of a null pointer is null, so refused replies pass through here with panel
            // false.
            CHECK_CASE_EQUAL(test.name, test.panel, dynamic_cast<WebCameraPanelReply*>(made.get()) != nullptr);
        }
    }

    TEST(IdsAndTheControlTypeAreReadAsText)
    {
        // The numeric window id 7 must come back as the text "7". The content id is present, so
        // the element's type and id are read too.
        std::unique_ptr<WebWindowReply> const full = reply(
            R"({"windowId":7,"contentId":"c","elementType":"grid","elementId":"e","controlType":"change","arg":1})");
        CHECK_EQUAL("7", full->windowId.getUTF8());
        CHECK_EQUAL("c", full->contentId.getUTF8());
        CHECK_EQUAL("grid", full->elementType.getUTF8());
        CHECK_EQUAL("e", full->elementId.getUTF8());
        CHECK_EQUAL(int(WebWindowReply::Change), int(full->controlType));
        // Without a content id the element is not read.
        REQUIRE CHECK(full != nullptr);
        // The reply is still of the panel kind although its elementType field stays empty: the
        // class is chosen from the JSON, not from the field. "Submit" with a capital letter is no
        // known control type and becomes Other.
        std::unique_ptr<WebWindowReply> const bare =
            reply(R"({"windowId":"w","elementType":"camerapanel","elementId":"e","controlType":"Submit","arg":{"v":2}})");
        REQUIRE CHECK(dynamic_cast<WebCameraPanelReply*>(bare.get()) != nullptr);
        CHECK(bare->elementType.empty() && bare->elementId.empty());
        CHECK_EQUAL(int(WebWindowReply::Other), int(bare->controlType));
        CHECK_EQUAL(2, bare->arg["v"].asInt());
        // The index of each name is the enum value expected for it, from submit as 1 to custom as
        // 5. The empty entry only fills index 0, so reordering the enum breaks this loop.
        char const* const kinds[] = {"", "submit", "click", "change", "closed", "custom"};
        for (int kind = 1; kind <= 5; ++kind)
            CHECK_EQUAL(kind, int(reply(std::string(R"({"controlType":")") + kinds[kind] + "\"}")->controlType));
    }

    TEST(TheSingleValueTakesTextsBooleansAndWhole32BitNumbers)
    {
        // arg is raw JSON, put into the reply unquoted. 12.0 counts as whole and gives "12", while
        // 12.5 and 3000000000, which is above the largest signed 32 bit number 2147483647, give an
        // empty text.
        struct Case {
            char const* arg;
            char const* value;
        } const cases[] = {
            {"12", "12"}, {"12.0", "12"}, {"12.5", ""}, {"3000000000", ""}, {"-5", "-5"}, {"true", "true"},
            {"false", "false"}, {"\"x\"", "x"}, {"null", ""}, {"[1]", ""}, {"{}", ""},
        };
        for (auto const& test : cases)
            CHECK_CASE_EQUAL(test.arg, std::string(test.value),
                             reply(std::string(R"({"controlType":"click","arg":)") + test.arg + "}")->value().getUTF8());
        // A missing argument reads the same as an explicit null.
        CHECK(reply(R"({"controlType":"click"})")->value().empty());
    }

    TEST(ASubmitSplitsIntoValuesAndNothingElseIsASubmit)
    {
        // One argument with each kind of member: a text, a number, a boolean, and an array whose
        // entry 5 is not a row.
        std::string const arg = R"("arg":{"name":"cam","port":554,"on":true,"grid":[{"a":"x","b":2},5,{}]})";
        std::unique_ptr<WebWindowReply> const submit = reply(R"({"controlType":"submit",)" + arg + "}");
        // The map takes texts and numbers only; the boolean and the array are left out.
        CHECK_EQUAL("name=cam;port=554;", joined(submit->valueMap()));
        // Each object in the array becomes a row, even the empty one, and the 5 is skipped, which
        // leaves two rows.
        std::vector<WindowGridRow> const rows = submit->submittedRows();
        REQUIRE CHECK_EQUAL(2u, rows.size());
        // Rows are stricter than the map: the number under "b" is dropped, though the number under
        // "port" was kept above.
        CHECK_EQUAL("a=x;", joined(rows[0].values));
        CHECK(rows[1].values.empty() && !rows[1].disabled && !rows[1].error);
        CHECK_EQUAL("554", submit->value(dvr::US("port")).getUTF8());
        // Asking by name does deliver the boolean that the map leaves out. An array or an empty
        // name gives an empty text.
        CHECK_EQUAL("true", submit->value(dvr::US("on")).getUTF8());
        CHECK(submit->value(dvr::US("grid")).empty());
        CHECK(submit->value(dvr::UString()).empty());
        CHECK(submit->values().isObject() && submit->values().size() == 4);
        std::unique_ptr<WebWindowReply> const change = reply(R"({"controlType":"change",)" + arg + "}");
        // values() and value(name) answer only for a submit. valueMap() and submittedRows() do not
        // look at the control type, so they give the same result for this change reply.
        CHECK(change->values().isNull());
        CHECK(change->value(dvr::US("name")).empty());
        CHECK_EQUAL("name=cam;port=554;", joined(change->valueMap()));
        CHECK_EQUAL(2u, change->submittedRows().size());
        // For an array the positions serve as keys, and the boolean at position 2 is dropped as
        // before.
        CHECK_EQUAL("0=a;1=3;", joined(reply(R"({"arg":["a",3,true]})")->valueMap()));
        // JsonCpp keeps the members of an object sorted by name, so the rows of "a" come before
        // those of "b" whatever their order in the text.
        std::vector<WindowGridRow> const ordered =
            reply(R"({"controlType":"submit","arg":{"b":[{"k":"1"}],"a":[{"k":"2"}]}})")->submittedRows();
        REQUIRE CHECK_EQUAL(2u, ordered.size());
        CHECK_EQUAL("k=2;", joined(ordered[0].values));
        CHECK_EQUAL("", joined(reply(R"({"arg":"x"})")->valueMap()));
    }

    TEST(CameraPanelRepliesAreReadFromTheirArgument)
    {
        // areaId is -1 where the event carries no area id, and 0 where an id was expected but is
        // absent or not a number. areas is the number of areas read: a created area must be a
        // single object, so a list gives none, and "changed" skips the text between its two
        // objects.
        struct Case {
            char const* name;
            char const* arg;
            WebCameraPanelReply::PanelEvent event;
            char const* mask;
            int areaId;
            std::size_t areas;
        } const cases[] = {
            {"mask", R"({"type":"maskchanged","value":"0101"})", WebCameraPanelReply::MaskChanged, "0101", -1, 0},
            {"selected by number", R"({"type":"areaselected","value":12})", WebCameraPanelReply::AreaSelected, "", 12, 0},
            {"selected by text", R"({"type":"areaselected","value":"12"})", WebCameraPanelReply::AreaSelected, "", 12, 0},
            {"removed", R"({"type":"arearemoved","value":"3"})", WebCameraPanelReply::AreaRemoved, "", 3, 0},
            {"id no number", R"({"type":"areaselected","value":"x7"})", WebCameraPanelReply::AreaSelected, "", 0, 0},
            {"id absent", R"({"type":"areaselected"})", WebCameraPanelReply::AreaSelected, "", 0, 0},
            {"unknown type", R"({"type":"line"})", WebCameraPanelReply::None, "", -1, 0},
            {"no arg", "null", WebCameraPanelReply::None, "", -1, 0},
            {"created", R"({"type":"areacreated","value":{"id":7}})", WebCameraPanelReply::AreaCreated, "", -1, 1},
            {"created from a list", R"({"type":"areacreated","value":[{"id":7}]})", WebCameraPanelReply::AreaCreated,
             "", -1, 0},
            {"changed", R"({"type":"areaschanged","value":[{"id":1},"text",{"id":2}]})",
             WebCameraPanelReply::AreasChanged, "", -1, 2},
        };
        for (auto const& test : cases) {
            std::unique_ptr<WebWindowReply> const made =
                reply(std::string(R"({"elementType":"camerapanel","contentId":"c","arg":)") + test.arg + "}");
            auto const* const panel = dynamic_cast<WebCameraPanelReply const*>(made.get());
            // REQUIRE ends the test on a failure, so the lines below never use a null panel.
            REQUIRE CHECK(panel != nullptr);
            CHECK_CASE_EQUAL(test.name, int(test.event), int(panel->panelEvent));
            CHECK_CASE_EQUAL(test.name, std::string(test.mask), panel->mask.getUTF8());
            CHECK_CASE_EQUAL(test.name, test.areaId, panel->areaId);
            CHECK_CASE_EQUAL(test.name, test.areas, panel->areas.size());
        }
    }

    TEST(AreasCarryTheirIdKindAndPoints)
    {
        // Of the four points of the first area only the pairs count: [0.3] and the one with three
        // numbers are skipped, leaving two. The entry "text" is skipped as well, so three areas
        // remain.
        std::optional<WebCameraPanelReply> const reply = WebCameraPanelReply::parse(
            R"({"type":"areaschanged","value":[{"id":"1","type":"closed","title":"Region","points":[[0.1,0.2],[0.3],[0.4,0.5,0.6],[0.7,0.8]]},
               "text",{"id":2},{"id":3,"points":[[2.5,-1]]}]})");
        REQUIRE CHECK(reply.has_value() && reply->areas.size() == 3);
        analytics::ROI const& region = reply->areas[0];
        // The id was sent as the text "1" and is read as a number.
        CHECK_EQUAL(1, region.getId());
        CHECK_EQUAL("Region", region.getTitle().getUTF8());
        CHECK(!region.isLine());
        CHECK(region.getPoints().size() == 2);
        // Index 1 is the fourth point sent, since the two before it were dropped.
        CHECK_CLOSE(0.7, region.getPoints()[1].x, 1e-6);
        CHECK_EQUAL(2, reply->areas[1].getId());
        // An area with nothing but an id is read as a line, because only "closed" was seen to make
        // a region here; it has no title and is not valid, but it stays in the list.
        CHECK(reply->areas[1].isLine() && !reply->areas[1].isValid() && reply->areas[1].getTitle().empty());
        // Coordinates are not clamped to the range 0 to 1: -1 comes through unchanged.
        CHECK_CLOSE(-1.0, reply->areas[2].getPoints()[0].y, 1e-6);
        // A coordinate that is a text cannot be read: the whole reply is refused.
        CHECK(!WebCameraPanelReply::parse(R"({"type":"areacreated","value":{"points":[[1,"x"]]}})"));
    }

    TEST(RepliesAreBounded)
    {
        // Limits act in different ways. Nesting 200 levels deep refuses the whole reply, while the
        // cases below still give one.
        CHECK(!WebCameraPanelReply::parse("{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}"));
        std::string areas;
        for (int i = 0; i < 100; ++i)
            areas += std::string(i == 0 ? "" : ",") + "{\"id\":1}";
        std::string points;
        for (int i = 0; i < 1000; ++i)
            points += std::string(i == 0 ? "" : ",") + "[0.5,0.5]";
        std::optional<WebCameraPanelReply> const many =
            WebCameraPanelReply::parse("{\"type\":\"areaschanged\",\"value\":[" + areas + "]}");
        // Of the 100 areas sent, the first limit's worth is kept and the rest is cut off. This
        // needs maxAreas to be no more than 100.
        CHECK(many.has_value() && many->areas.size() == WebCameraPanelReply::maxAreas);
        std::optional<WebCameraPanelReply> const wide =
            WebCameraPanelReply::parse("{\"type\":\"areacreated\",\"value\":{\"points\":[" + points + "]}}");
        // Points are cut in the same way within an area, so the 1000 sent must not fall below
        // maxPoints.
        CHECK(wide.has_value() && wide->areas.size() == 1 &&
              wide->areas[0].getPoints().size() == WebCameraPanelReply::maxPoints);
        // One byte over the limit empties the mask instead of shortening it, and the reply itself
        // is kept.
        std::optional<WebCameraPanelReply> const longMask = WebCameraPanelReply::parse(
            "{\"type\":\"maskchanged\",\"value\":\"" + std::string(WebCameraPanelReply::maxValueBytes + 1, '1') + "\"}");
        CHECK(longMask.has_value() && longMask->mask.empty());
    }

    TEST(DeviceSettingsWindowCreatorsAreAskedInTheOrderTheyWereAdded)
    {
        std::vector<DeviceSettingsWindowCreator> const& creators = deviceSettingsWindowCreators();
        // Three adders ran and two creators are listed, as the null one was left out. A further
        // creator linked into this test program would change the count.
        CHECK_EQUAL(2u, creators.size());
        // CHECK_EQUAL lets the test go on after a failure, so the size is tested again before
        // indexing.
        if (creators.size() == 2) {
            CHECK(creators[0] == &refusingCreator);
            CHECK(creators[1] == &acceptingCreator);
        }
        dvrSharedObject<dvrDevice> const none;
        // The refusing creator is asked first and returns null, so the search goes on to the
        // accepting one. Both ignore the device, which is why an empty one will do.
        CHECK(createDeviceSettingsWindowOfKind(none) == acceptingCreator(none));
    }
}
