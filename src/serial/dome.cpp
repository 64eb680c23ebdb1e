// Making a serial dome through the installed protocol drivers.
#include "serial/dome.h"

#include <wx/log.h>

namespace dvr {

namespace {

class NoDomeProtocols final : public DomeProtocols {
public:
    std::unique_ptr<dvrDome> make(UString const&, int, UString const&) override { return nullptr; }
};

ServiceRegistration const s_domeProtocolsRegistration = ServiceRegistration::of<DomeProtocols>();

} // namespace

DomeProtocols& DomeProtocols::standIn()
{
    static NoDomeProtocols s_none;
    return s_none;
}

} // namespace dvr

std::unique_ptr<dvrDome> dvrDome::create(dvr::UString const& port, int address, dvr::UString const& type)
{
    wxLogMessage("Creating dome of type: %s", type.getWX());
    return dvr::service<dvr::DomeProtocols>().make(port, address, type);
}
