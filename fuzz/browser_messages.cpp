// Fuzzes what a page connection does with a browser's text frame: its JSON is parsed with bounded
// nesting or refused; a parsed message either makes no reply or a window reply whose readers all
// answer without failing; and what the parser accepted writes and reads back to the same value.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "web/ui/web_connection.h"
#include "window/web_message.h"
#include "window/web_reply.h"
#include "window/web_window_reply.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const text(reinterpret_cast<char const*>(data), size);
    Json::Value message;
    if (!WebConnection::parseBrowserMessage(text, message))
        return 0;
    std::string const written = WebMessage::toString(message).getUTF8();
    Json::Value again;
    FUZZ_CHECK(WebConnection::parseBrowserMessage(written, again));
    FUZZ_CHECK(WebMessage::toString(again).getUTF8() == written);

    std::unique_ptr<WebReply> const reply(WebReply::webReply(message));
    auto const* const window = dynamic_cast<WebWindowReply const*>(reply.get());
    if (window == nullptr)
        return 0;
    FUZZ_CHECK(window->controlType >= WebWindowReply::Other && window->controlType <= WebWindowReply::Custom);
    static_cast<void>(window->value());
    static_cast<void>(window->valueMap());
    static_cast<void>(window->values());
    for (auto const& [key, value] : window->valueMap())
        static_cast<void>(window->value(key));
    if (auto const* const panel = dynamic_cast<WebCameraPanelReply const*>(window)) {
        FUZZ_CHECK(panel->areas.size() <= WebCameraPanelReply::maxAreas);
        FUZZ_CHECK(panel->mask.size() <= WebCameraPanelReply::maxValueBytes);
    }
    return 0;
}
