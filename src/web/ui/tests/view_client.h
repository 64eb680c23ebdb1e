// The browser's end of the live view page in the web user interface's tests: view messages out,
// the page's flat messages in.
#pragma once

#include "page_client.h"

#include "web/ui/web_view.h"

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

namespace page_testing {

// The browser's end of a view page, and the page, ended before it goes.
struct ViewClient : PageClient {
    ~ViewClient()
    {
        if (page)
            page->end();
    }

    void view(std::string const& type, std::string const& what, std::string const& arg1 = "")
    {
        client.write(textFrame(R"({"messagetype":"view","type":")" + type + R"(","what":")" + what + R"(")" +
                               (arg1.empty() ? "" : R"(,"arg1":)" + arg1) + "}"));
    }
    // The next flat view message (skipping the ticks' "time" messages), or the next interactive-page
    // message ("command", "notification") when that comes first; null when the connection ended.
    Json::Value next()
    {
        for (Json::Value message = readMessage(client); !message.isNull(); message = readMessage(client))
            if (message["type"] != "time" && message["type"] != "timelineupdate")
                return message;
        return Json::Value();
    }
    // Skips the opening up to the live menu; its "id" message's id through id.
    bool readOpening(int& id)
    {
        for (Json::Value message = next(); !message.isNull(); message = next()) {
            if (message["type"] == "id")
                id = message["id"].asInt();
            if (message["type"] == "menu" && message.isMember("xml"))
                return true;
        }
        return false;
    }
    // Asks for the id and reads up to its answer: every message sent before it, in order.
    std::vector<Json::Value> upToId()
    {
        view("get", "id");
        std::vector<Json::Value> before;
        for (Json::Value message = next(); !message.isNull() && message["type"] != "id"; message = next())
            before.push_back(message);
        return before;
    }

    std::unique_ptr<WebView> page;
};

} // namespace page_testing
