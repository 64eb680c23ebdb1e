// WebWindowMessage: the base of the window messages ("type" "window"), which tell the browser what to
// change in one open window.
#pragma once

#include "window/web_message.h"

// Every message object names the window ("window"); the kinds add their members. A plain value.
class WebWindowMessage : public WebMessage {
public:
    explicit WebWindowMessage(dvr::UString const& window) : WebMessage(nullptr), m_window(window) {}

    dvr::UString typeName() const override;
    // "window" the window's id, then the kind's members.
    void onJson(Json::Value& message) const override;
    virtual void addJson(Json::Value& message) const = 0;

    dvr::UString const& window() const { return m_window; }

private:
    dvr::UString m_window;
};
