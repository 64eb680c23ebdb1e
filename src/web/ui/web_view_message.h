// WebViewMessage: a view's time and playback state.
#pragma once

#include "tools/time.h"
#include "window/web_message.h"

#include <cstdint>

// Wire form: {"message":{"state":…,"time":<seconds since 1970 in decimal>},"type":"view"}. A plain
// value; any thread.
class WebViewMessage : public WebMessage {
public:
    enum PlaybackState : std::int32_t { Live = 0, Playing = 1, Paused = 2, Seeking = 3 };

    WebViewMessage(dvrTime const& time, PlaybackState state);

    dvr::UString typeName() const override;
    void onJson(Json::Value& message) const override;

    using WebMessage::toString;
    // "live", "playing", "paused", "seeking"; the empty text for any other value.
    static dvr::UString toString(PlaybackState state);

private:
    dvrTime m_time;
    PlaybackState m_state;
};
