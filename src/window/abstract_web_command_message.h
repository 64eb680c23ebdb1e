// AbstractWebCommandMessage: the base of the page command messages ("type" "command"), which name
// their command and add their own members.
#pragma once

#include "window/web_message.h"

class AbstractWebCommandMessage : public WebMessage {
public:
    using WebMessage::WebMessage;

    dvr::UString typeName() const override;
    // "command" the command's text, then the kind's own members.
    void onJson(Json::Value& message) const override;

    // The command's wire text.
    virtual dvr::UString name() const = 0;
    // The members besides "command".
    virtual void addJson(Json::Value& message) const = 0;
};
