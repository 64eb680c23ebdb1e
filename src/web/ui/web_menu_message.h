// WebMenuMessage: the settings page's menu messages: select entries, replace a (sub)menu's HTML,
// show or hide the apply button.
#pragma once

#include "window/web_message.h"

#include <cstdint>
#include <set>

// Wire forms ("type" "menu"): {"command":"select","ids":[…],"menu":…}, {"command":"update",
// "content":…,"menu":…}, {"command":"showapplybutton","menu":…,"show":"true"|"false"}; any command
// other than select and update is written as showapplybutton. An empty menu id stands for the whole
// menu. A plain value; any thread.
class WebMenuMessage : public WebMessage {
public:
    enum Command : std::int32_t { Select = 0, Update = 1, ShowApplyButton = 2 };

    // showapplybutton, whatever the command given.
    WebMenuMessage(Command command, dvr::UString const& menu, bool show);
    WebMenuMessage(Command command, dvr::UString const& menu, dvr::UString const& content);
    // select for the ids (in byte order).
    WebMenuMessage(dvr::UString const& menu, std::set<dvr::UString> const& ids);

    dvr::UString typeName() const override;
    void onJson(Json::Value& message) const override;

private:
    Command m_command;
    dvr::UString m_menu;
    dvr::UString m_content;
    std::set<dvr::UString> m_ids;
};
