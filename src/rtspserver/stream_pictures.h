// dvr::StreamPictures: the built-in pictures that rendered RTSP streams show, which live with the
// application's resources above this area.
#pragma once

#include "image/image.h"
#include "runtime/service.h"

namespace dvr {

// Implemented by start-up over the built-in resources. Any thread.
class StreamPictures {
public:
    static constexpr char serviceName[] = "pictures of rendered RTSP streams";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // A black 160 x 120 picture in place of the logo.
    static StreamPictures& standIn();

    // The logo, shown for a camera the stream's user may not see and by a disabled stream.
    virtual dvrImage logo() = 0;

protected:
    ~StreamPictures() = default;
};

} // namespace dvr
