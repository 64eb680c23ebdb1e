// The recorder's serial number on the wire: its host number.
#include "protocol/serial_number.h"

#include "objects/local_host.h"

namespace dvr::protocol {

std::int32_t serialNumber()
{
    return LocalHost::getNumber();
}

} // namespace dvr::protocol
