// Making a serial dome: the port, then the protocol of the type key.
#include "serial/dome.h"

#include "serial/dome_ad.h"
#include "serial/dome_jvc.h"
#include "serial/dome_panasonic.h"
#include "serial/dome_pelco.h"
#include "serial/dome_sanyo.h"
#include "serial/serial_port.h"

#include <wx/log.h>

void dvrDome_impl::open(dvr::UString const&, int address)
{
    setAddress(address);
}

namespace dvr {

namespace {

class SerialDomeProtocols final : public DomeProtocols {
public:
    std::unique_ptr<dvrDome> make(UString const& portSpec, int address, UString const& type) override
    {
        // The port is obtained before the key is compared, so without a port the result is null
        // whatever the key says.
        SerialPort* const port = SerialPort::create(portSpec);
        if (port == nullptr)
            return nullptr;
        wxLogDebug("Creating dome of type: %s", type.getWX());
        std::string const key = type.getUTF8();
        std::unique_ptr<dvrDome> dome;
        if (key == "pelcop")
            dome = std::make_unique<dvrDome_Pelco>(port, 'P');
        else if (key == "pelcod")
            dome = std::make_unique<dvrDome_Pelco>(port, 'D');
        else if (key == "panasonic-conventional")
            dome = std::make_unique<Dome_Panasonic>(port);
        else if (key == "sanyossp")
            dome = std::make_unique<dvrDome_Sanyo>(port);
        else if (key == "americandynamics")
            dome = std::make_unique<Dome_AD>(port, true);
        else if (key == "jvc")
            dome = std::make_unique<Dome_JVC>(port);
        // The constructors take no address, and a dome built on dvrDome_impl reports -7 until this
        // call, so it has to come before the dome is handed out. A key that matched no branch
        // leaves the pointer empty, and that is the null the caller receives.
        if (dome)
            dome->setAddress(address);
        return dome;
    }
};

ServiceRegistration const s_domeProtocolsRegistration = ServiceRegistration::of<DomeProtocols>();

} // namespace

DomeProtocols& DomeProtocols::standIn()
{
    // Built on the first call, and the language makes that initialisation thread-safe, which
    // matters because any thread may ask for a dome. The object has no fields, so concurrent make
    // calls share no state through it.
    static SerialDomeProtocols s_serial;
    return s_serial;
}

} // namespace dvr

std::unique_ptr<dvrDome> dvrDome::create(dvr::UString const& port, int address, dvr::UString const& type)
{
    return dvr::service<dvr::DomeProtocols>().make(port, address, type);
}
