// WebCommandMessage: a page command (open a page or dialog, redirect, refresh, set the title, ...)
// with two text parameters, whose meaning is the sender's.
#pragma once

#include "text/ustring.h"
#include "window/abstract_web_command_message.h"

#include <cstdint>

// Wire form: {"message":{"command":<text>,"param":<param>,"param2":<param2>},"type":"command"}; the
// commands "openpage", "opendialog" and "systemmenu" carry "param" only. A value outside the table
// is sent with the empty command text. A plain value; any thread.
class WebCommandMessage : public AbstractWebCommandMessage {
public:
    enum Command : std::int32_t {
        OpenLink = 0,
        SaveAs = 1,
        Refresh = 2,
        Redirect = 3,
        Back = 4,
        Clear = 5,
        Update = 6,
        SetTitle = 7,
        ShowSetting = 8,
        HideSetting = 9,
        OpenFrame = 10,
        OpenPage = 11,
        OpenDialog = 12,
        ListenNotifications = 13,
        SystemMenu = 14,
        Logout = 15,
        OnConnectionClose = 16,
    };

    WebCommandMessage(Command command, dvr::UString const& param, dvr::UString const& param2);

    dvr::UString name() const override;
    void addJson(Json::Value& message) const override;

    Command command() const { return m_command; }
    using WebMessage::toString;
    // "openlink" to "onconnectionclose"; the empty text for any other value.
    static dvr::UString toString(Command command);

private:
    Command m_command;
    dvr::UString m_param;
    dvr::UString m_param2;
};
