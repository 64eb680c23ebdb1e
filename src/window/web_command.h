// WebCommandMessage::Command: the page commands a web page sends its browser, in their fixed order.
#pragma once

#include "text/ustring.h"

#include <cstdint>

struct WebCommandMessage {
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

    // "openlink" to "onconnectionclose"; the empty text for any other value.
    static dvr::UString toString(Command command);
};
