// The IP serial device: its registration, the announcement of its port and the byte transfer.
#include "serial/devices/device_ipserial.h"

#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "network/network.h"
#include "objects/setting_set.h"

namespace dvr {

namespace {

dvrDevice* createIPSerial(char const*, void*)
{
    return new Device_ipserial();
}

DeviceAdder const s_ipSerialAdder(PeripheralFactory<dvrDevice>(0, "ipserial", "IP serial device", &createIPSerial,
                                                               nullptr, nullptr, Cameraness::NotCamera,
                                                               DeviceCategory::IODevice));

} // namespace

Device_ipserial::Device_ipserial() : dvrObject(deviceServices().core())
{
    getSettingSet()->setIn(US("port"), sc_defaultPort);
}

Device_ipserial::~Device_ipserial()
{
    notify(DVR_NOTIFY_DESTROYED);
    denounceSerialPort(this);
    deinit();
}

bool Device_ipserial::doInit()
{
    if (!CapturingDevice::doInit())
        return false;
    announceSerialPort(this);
    return true;
}

void Device_ipserial::restart()
{
    RequestHandle stop = requestCaptureStop();
    stop.reset();
}

int Device_ipserial::doSendData(unsigned char const* data, unsigned length)
{
    dvrSharedObject<dvrNetwork> const connection = getConnection();
    if (!connection)
        return 0;
    int const sent = connection->sendData(data, length, this);
    if (sent < 0) {
        restart();
        return 0;
    }
    return sent;
}

int Device_ipserial::doRecvData(unsigned char* buffer, unsigned size)
{
    dvrSharedObject<dvrNetwork> const connection = getConnection();
    if (!connection || size == 0)
        return 0;
    int const count = connection->receiveData(buffer, size, this, true);
    if (count < 0 || !connection->isSocketGood()) {
        // A receive cut short because the device is stopping is no broken line.
        if (!checkForAbort())
            restart();
        return 0;
    }
    return count;
}

} // namespace dvr
