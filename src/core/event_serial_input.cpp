// The event serial port: its text lines posted as events.
#include "core/event_serial_input.h"

#include "core/refresh_tools.h"
#include "objects/setting_set.h"
#include "rules/event.h"
#include "serial/serial_port.h"
#include "tools/time.h"

#include <wx/log.h>

dvrEventSerialInput::dvrEventSerialInput() = default;

dvrEventSerialInput::~dvrEventSerialInput() = default;

bool dvrEventSerialInput::open(dvrSettingSet* settings)
{
    if (port == nullptr && settings != nullptr) {
        dvr::UString const portSpec = settings->getS(dvr::US("eventserialport"));
        if (!portSpec.empty())
            port = dvr::SerialPort::create(portSpec);
    }
    return port != nullptr;
}

void dvrEventSerialInput::poll()
{
    if (port == nullptr)
        return;
    char buffer[1024];
    int const count = port->recvData(reinterpret_cast<unsigned char*>(buffer), sizeof buffer - 1);
    if (count <= 0)
        return;
    buffer[count] = '\0';
    dvr::splitSerialEventText(pending, buffer, static_cast<std::size_t>(count), [](std::string const& line) {
        unsigned char head[4] = {};
        for (std::size_t i = 0; i < 4 && i < line.size(); ++i)
            head[i] = static_cast<unsigned char>(line[i]);
        wxLogDebug("(%u) buffer: %02x %02x %02x %02x", static_cast<unsigned>(line.size()), head[0], head[1], head[2],
                   head[3]);
        dvr::Event::postEvent(dvrSharedObject<dvr::Event const>(
            new dvr::PlainTextEvent(dvrTime::now().secs(), dvr::UString::fromLegacy(line), dvr::UString())));
    });
}

void dvrEventSerialInput::close()
{
    port = nullptr;
}
