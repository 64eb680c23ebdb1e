// The stand-in of the logo service.
#include "image/logo_picture.h"

namespace dvr {

namespace {

class NoLogo final : public LogoPicture {
public:
    dvrImage logo() override { return dvrImage(); }
};

NoLogo s_noLogo;
ServiceRegistration const s_logoRegistration = ServiceRegistration::of<LogoPicture>();

} // namespace

LogoPicture& LogoPicture::standIn()
{
    return s_noLogo;
}

} // namespace dvr
