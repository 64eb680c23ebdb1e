// dvr::ViewStreams: where the main playback view is offered as a view stream, and the stand-in that
// holds it until the RTSP server does.
#pragma once

#include "runtime/service.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

class dvrView;

namespace dvr {

// The view streams of the RTSP server: views published under stream names. The RTSP server device
// ("rtspserver") implements it once it exists; until then the stand-in keeps the names itself. Any
// thread.
class ViewStreams {
public:
    static constexpr char serviceName[] = "view streams of the RTSP server";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // The stand-in "rtspserver": it keeps each published view under its name.
    static ViewStreams& standIn();

    // Publishes view under the stream name, replacing a view published under that name before; an
    // empty handle withdraws the name.
    virtual void registerView(dvrSharedObject<dvrView> const& view, UString const& name) = 0;
    // The view published under the name; empty when none or when it is gone.
    virtual dvrSharedObject<dvrView> findView(UString const& name) = 0;

protected:
    ~ViewStreams() = default;
};

} // namespace dvr
