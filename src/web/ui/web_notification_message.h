// WebNotificationMessage: a positive or negative notice the page shows for a moment.
#pragma once

#include "window/web_message.h"

#include <cstdint>

// Wire form: {"message":{"text":…,"type":"1"|"-1"},"type":"notification"}; the type is the notice
// type's decimal text. A plain value; any thread.
class WebNotificationMessage : public WebMessage {
public:
    enum NoticeType : std::int32_t { Negative = -1, Positive = 1 };

    WebNotificationMessage(dvr::UString const& text, NoticeType type);

    dvr::UString typeName() const override;
    void onJson(Json::Value& message) const override;

private:
    dvr::UString m_text;
    NoticeType m_type;
};
