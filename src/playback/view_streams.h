// dvr::ViewStreams: the views published as RTSP view streams under their names, and the stand-in
// registry that holds them.
#pragma once

#include "runtime/service.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

class dvrView;

namespace dvr {

// The view streams of the RTSP server: views published under stream names, by the main view's setter
// ("main") and the web pages, and opened by the RTSP server devices ("rtspserver") as "view/<name>".
// The stand-in is the registry; it outlives every device, so published views survive restarts. Any
// thread.
class ViewStreams {
public:
    static constexpr char serviceName[] = "view streams of the RTSP server";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // The registry: it keeps each published view under its name.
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
