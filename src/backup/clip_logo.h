// dvr::ClipLogo: the picture the clip export puts on every frame as its watermark, which the
// application's built-in resources provide.
#pragma once

#include "image/image.h"
#include "runtime/service.h"

namespace dvr {

// The application implements it with its built-in image "logo.png" and start-up installs it; tests
// install their own picture. Any thread.
class ClipLogo {
public:
    static constexpr char serviceName[] = "logo of exported clips";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // No picture.
    static ClipLogo& standIn();

    // The logo; empty when there is none.
    virtual dvrImage logo() = 0;

protected:
    ~ClipLogo() = default;
};

// The watermark of exported clips: the logo scaled to fit 64 x 32 with its aspect kept, on a black
// picture 4 pixels wider and higher (a 2-pixel frame around it; 4 x 4 without a logo), every pixel at
// alpha 150, RGB32. Made on the first call, kept until the process ends; any thread.
dvrImage const& createWatermark();
// A width x height RGB32 picture, black and opaque.
dvrImage blackPicture(unsigned width, unsigned height);
// The same from the given logo, made anew on every call.
dvrImage makeWatermark(dvrImage const& logo);

} // namespace dvr
