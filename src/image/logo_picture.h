// dvr::LogoPicture: the recorder's logo, which exported clips carry as their watermark and rendered
// streams show in place of what may not be seen; the application's built-in resources provide it.
#pragma once

#include "image/image.h"
#include "runtime/service.h"

namespace dvr {

// The application implements it with its built-in image "logo.png" and start-up installs it; tests
// install their own picture. Any thread.
class LogoPicture {
public:
    static constexpr char serviceName[] = "the recorder's logo";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // No picture.
    static LogoPicture& standIn();

    // The logo; empty when there is none.
    virtual dvrImage logo() = 0;

protected:
    ~LogoPicture() = default;
};

} // namespace dvr
