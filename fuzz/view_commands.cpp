// Fuzzes the live view's reading of browser commands: each text frame parsed as the page connection
// parses it goes through the queue merging (a seek replaces the queued one, zooms and steps add up)
// and the member readers, which answer for any JSON without failing; the merged queue never grows by
// more than the one message offered.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "web/ui/web_connection.h"
#include "web/ui/web_view_commands.h"

#include <json/json.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // Frames are separated by line feeds, so one input is a burst of commands.
    std::string const text(reinterpret_cast<char const*>(data), size);
    std::deque<Json::Value> queue;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t const end = std::min(text.find('\n', at), text.size());
        Json::Value message;
        if (WebConnection::parseBrowserMessage(text.substr(at, end - at), message)) {
            std::size_t const before = queue.size();
            if (dvr::mergeQueuedCommand(queue, message))
                queue.push_back(message);
            FUZZ_CHECK(queue.size() <= before + 1);
            static_cast<void>(dvr::memberText(message, "what"));
            if (message.isObject()) {
                Json::Value const& arg1 = static_cast<Json::Value const&>(message)["arg1"];
                static_cast<void>(dvr::toInt(arg1));
                static_cast<void>(dvr::toBool(arg1));
                static_cast<void>(dvr::memberText(arg1, "camera"));
            }
        }
        at = end + 1;
    }
    return 0;
}
