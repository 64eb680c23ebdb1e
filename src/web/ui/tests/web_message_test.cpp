// The server's messages to the browser, byte for byte as the page scripts receive them, and the
// factory of browser replies.
#include "web/ui/web_cookie_command_message.h"
#include "web/ui/web_image_message.h"
#include "web/ui/web_menu_message.h"
#include "web/ui/web_notification_message.h"
#include "web/ui/web_view_message.h"
#include "window/web_command.h"
#include "window/web_reply.h"

#include "image/image.h"
#include "testing/case_check.h"
#include "tools/base64.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

SUITE(WebMessages)
{
    TEST(MessagesAreWrittenCompactWithSortedKeysAndALineFeed)
    {
        struct Case {
            char const* name;
            std::function<std::string()> text;
            char const* expected;
        } const cases[] = {
            {"openpage carries param only",
             [] { return WebCommandMessage(WebCommandMessage::OpenPage, dvr::US("<p/>"), dvr::US("x")).toString().getUTF8(); },
             R"({"message":{"command":"openpage","param":"<p/>"},"type":"command"})"},
            {"settitle with empty parameters",
             [] { return WebCommandMessage(WebCommandMessage::SetTitle, {}, {}).toString().getUTF8(); },
             R"({"message":{"command":"settitle","param":"","param2":""},"type":"command"})"},
            {"opendialog and systemmenu carry param only",
             [] {
                 return WebCommandMessage(WebCommandMessage::OpenDialog, dvr::US("d"), dvr::US("x")).toString().getUTF8() +
                        WebCommandMessage(WebCommandMessage::SystemMenu, dvr::US("m"), dvr::US("x")).toString().getUTF8();
             },
             "{\"message\":{\"command\":\"opendialog\",\"param\":\"d\"},\"type\":\"command\"}\n"
             "{\"message\":{\"command\":\"systemmenu\",\"param\":\"m\"},\"type\":\"command\"}"},
            {"a command outside the table",
             [] { return WebCommandMessage(WebCommandMessage::Command(17), dvr::US("a"), dvr::US("b")).toString().getUTF8(); },
             R"({"message":{"command":"","param":"a","param2":"b"},"type":"command"})"},
            {"redirect",
             [] { return WebCommandMessage(WebCommandMessage::Redirect, dvr::US("/live"), {}).toString().getUTF8(); },
             R"({"message":{"command":"redirect","param":"/live","param2":""},"type":"command"})"},
            {"setcookie", [] { return WebCookieCommandMessage(dvr::US("hash"), dvr::US("ab")).toString().getUTF8(); },
             R"({"message":{"command":"setcookie","cookiename":"hash","cookievalue":"ab"},"type":"command"})"},
            {"deletecookie has no value", [] { return WebCookieCommandMessage(dvr::US("user")).toString().getUTF8(); },
             R"({"message":{"command":"deletecookie","cookiename":"user"},"type":"command"})"},
            {"menu select without ids",
             [] { return WebMenuMessage(dvr::US("m"), std::set<dvr::UString>{}).toString().getUTF8(); },
             R"({"message":{"command":"select","ids":[],"menu":"m"},"type":"menu"})"},
            {"menu select in byte order",
             [] { return WebMenuMessage(dvr::US(""), {dvr::US("b"), dvr::US("B"), dvr::US("a")}).toString().getUTF8(); },
             R"({"message":{"command":"select","ids":["B","a","b"],"menu":""},"type":"menu"})"},
            {"menu update",
             [] { return WebMenuMessage(WebMenuMessage::Update, dvr::US(""), dvr::US("<ul/>")).toString().getUTF8(); },
             R"({"message":{"command":"update","content":"<ul/>","menu":""},"type":"menu"})"},
            {"apply button whatever the command",
             [] { return WebMenuMessage(WebMenuMessage::Select, dvr::US("s"), true).toString().getUTF8(); },
             R"({"message":{"command":"showapplybutton","menu":"s","show":"true"},"type":"menu"})"},
            {"negative notice",
             [] { return WebNotificationMessage(dvr::US("No"), WebNotificationMessage::Negative).toString().getUTF8(); },
             R"({"message":{"text":"No","type":"-1"},"type":"notification"})"},
            {"view at ten seconds",
             [] { return WebViewMessage(dvrTime(10), WebViewMessage::Paused).toString().getUTF8(); },
             R"({"message":{"state":"paused","time":"10"},"type":"view"})"},
            {"view state outside the table",
             [] { return WebViewMessage(dvrTime(0), WebViewMessage::PlaybackState(9)).toString().getUTF8(); },
             R"({"message":{"state":"","time":"0"},"type":"view"})"},
            {"texts are escaped",
             [] { return WebNotificationMessage(dvr::UString::fromUTF8("\"<\\>\n\xc3\xa4"), WebNotificationMessage::Positive).toString().getUTF8(); },
             R"({"message":{"text":"\"<\\>\n\u00e4","type":"1"},"type":"notification"})"},
        };
        for (auto const& test : cases) {
            std::string expected = test.expected;
            expected += "\n";
            CHECK_CASE_EQUAL(test.name, expected, test.text());
        }
    }

    TEST(ImagesTravelAsBase64OrAsABinaryFrame)
    {
        dvrImage picture(16, 8, dvr::RGB24, std::nullopt, 1);
        auto* const pixels = const_cast<std::uint8_t*>(picture.getPlane(0));
        std::fill(pixels, pixels + 16 * 8 * 3, std::uint8_t(128));
        WebImageMessage const base64(picture, WebImageMessage::Base64, 80, dvr::US("tile"));
        CHECK(!base64.hasBinaryData());
        Json::Value const json = base64.toJson();
        CHECK_EQUAL("image", json["type"].asString());
        CHECK_EQUAL("base64", json["message"]["encoding"].asString());
        CHECK_EQUAL("tile", json["message"]["target"].asString());
        std::string const data = json["message"]["data"].asString();
        CHECK(data.rfind("/9j/", 0) == 0); // a JPEG's start of image in base64

        WebImageMessage const binary(picture, WebImageMessage::Binary, 80, dvr::US("tile"));
        CHECK(binary.hasBinaryData());
        CHECK(!binary.toJson()["message"].isMember("data"));
        CHECK_EQUAL("binary", binary.toJson()["message"]["encoding"].asString());
        dvrDynamicBuffer<unsigned char> const bytes = binary.binaryData();
        REQUIRE CHECK(bytes.getSize() > 2);
        CHECK(bytes.getBuffer()[0] == 0xFF && bytes.getBuffer()[1] == 0xD8);

        // A picture that cannot be encoded: no data, an empty binary part.
        WebImageMessage const none(dvrImage(), WebImageMessage::Base64, 80, dvr::US("t"));
        CHECK(!none.toJson()["message"].isMember("data"));
        CHECK_EQUAL(0u, WebImageMessage(dvrImage(), WebImageMessage::Binary, 80, dvr::US("t")).binaryData().getSize());
        CHECK_EQUAL("binary", WebImageMessage::toString(WebImageMessage::Encoding(7)).getUTF8());
    }

    TEST(OnlyWindowMessagesMakeReplies)
    {
        struct Case {
            char const* json;
            bool reply;
        } const cases[] = {
            {R"({"messagetype":"window","windowId":"w"})", true}, {R"({"messagetype":"WINDOW"})", false},
            {R"({"messagetype":"view"})", false},                  {R"({})", false},
            {R"({"messagetype":{"a":1}})", false},                 {R"(5)", false},
        };
        for (auto const& test : cases) {
            Json::Value message;
            Json::Reader().parse(test.json, message);
            std::unique_ptr<WebReply> const reply(WebReply::webReply(message));
            CHECK_CASE_EQUAL(test.json, test.reply, reply != nullptr);
        }
    }
}
