// The Modbus I/O device: its settings, its registration and the poll that exchanges the cached bits
// with the unit.
#include "fieldio/device_modbus.h"

#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "fieldio/translate.h"
#include "objects/setting_set.h"
#include "runtime/notify_flag.h"
#include "tools/command.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

using dvr::fieldio::tr;

dvrDevice* createModbus(char const*, void*)
{
    return new dvrDevice_modbus();
}

dvr::DeviceAdder const s_modbusAdder(PeripheralFactory<dvrDevice>(0, "modbus", "Modbus", &createModbus, nullptr,
                                                                  nullptr, dvr::Cameraness::NotCamera,
                                                                  dvr::DeviceCategory::IODevice));

// A count setting as the number of bits the poll exchanges: 0 to sc_maxBits.
unsigned clampedCount(int count)
{
    return static_cast<unsigned>(std::clamp(count, 0, static_cast<int>(dvrDevice_modbus::sc_maxBits)));
}

void printLibraryError()
{
    std::fprintf(stderr, "%s\n", modbus_strerror(errno));
}

} // namespace

// The poll's exit guard: whatever way the poll ends, "lasterror" shows the library's text for the
// thread's errno and a non-zero errno makes the next poll connect again.
class dvrDevice_modbus::ErrnoViewer {
public:
    explicit ErrnoViewer(dvrDevice_modbus& device) : m_device(device) {}
    ~ErrnoViewer()
    {
        int const error = errno;
        m_device.getSettingSet()->setS(dvr::US("lasterror"), dvr::UString::fromLegacy(modbus_strerror(error)));
        if (error != 0)
            m_device.m_reconnect = true;
    }
    ErrnoViewer(ErrnoViewer const&) = delete;
    ErrnoViewer& operator=(ErrnoViewer const&) = delete;

private:
    dvrDevice_modbus& m_device;
};

dvrDevice_modbus::dvrDevice_modbus() : dvrObject(dvr::deviceServices().core()), dvrDevice(dvr::deviceServices().core())
{
    using dvr::US;
    addBrokenInfoSetting();
    dvrSettingSet& settings = *getSettingSet();
    settings.add(US("host"), tr("Device IP address or hostname"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING},
                 DVR_SETTING_HOST);
    settings.add(US("port"), tr("Port"), tr("The Modbus TCP port to connect to. Usually 502."),
                 {DVR_TEXT, DVR_VALUE_INT});
    settings.add(US("connectionstate"), tr("Connection status"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING},
                 DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    settings.add(US("lasterror"), tr("Last error"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING},
                 DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    settings.add(US("unitid"), tr("Unit id"),
                 tr("If there are multiple devices in the same TCP bridge, this value can be used to identify the "
                    "right one."),
                 {DVR_NUMBER, DVR_VALUE_INT}, {0, 255}, 0);
    settings.add(US("inputaddr"), tr("Input address"),
                 tr("Input address needs to be set for the inputs to work. Please refer to the documentation of "
                    "your Modbus device for proper value."),
                 {DVR_NUMBER, DVR_VALUE_INT}, {0, 65535}, 0);
    settings.add(US("outputaddr"), tr("Output address"),
                 tr("Output address needs to be set for the outputs to work. Please refer to the documentation of "
                    "your Modbus device for proper value. Commonly used values: 0 or 17."),
                 {DVR_NUMBER, DVR_VALUE_INT}, {0, 65535}, 0);
    settings.add(US("invertinputs"), tr("Invert input state"), dvr::UString(), {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.add(US("invertoutputs"), tr("Invert output state"), dvr::UString(), {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.add(US("inputcount"), tr("Number of inputs"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT},
                 {0, static_cast<int>(sc_maxBits)}, 0);
    settings.add(US("outputcount"), tr("Number of outputs"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT},
                 {0, static_cast<int>(sc_maxBits)}, 0);
    settings.add(US("response_timeout"), tr("Response timeout (ms)"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT},
                 {0, 30000}, 0);
    settings.add(US("byte_timeout"), tr("Byte timeout (ms)"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT}, {0, 30000},
                 0);
    settings.addHidden(US("errorrecovery"), DVR_VALUE_INT);

    settings.setIn(US("port"), 502);
    settings.setIn(US("inputcount"), 6);
    settings.setIn(US("outputcount"), 6);
    settings.setIn(US("response_timeout"), 500);
    settings.setIn(US("byte_timeout"), 500);
    settings.setI(US("unitid"), 1);
    settings.setI(US("errorrecovery"), 0);
    m_captureRequest = requestCapture();
}

dvrDevice_modbus::~dvrDevice_modbus()
{
    stop();
    deinit();
    m_captureRequest = dvr::RequestHandle();
    dropContext();
}

unsigned dvrDevice_modbus::numDIOInputs() const
{
    return clampedCount(getSettingSet()->getI(dvr::US("inputcount")));
}

unsigned dvrDevice_modbus::numDIOOutputs() const
{
    return clampedCount(getSettingSet()->getI(dvr::US("outputcount")));
}

bool dvrDevice_modbus::startCapture()
{
    bool const started = dvrDevice::startCapture();
    if (started)
        start();
    return started;
}

void dvrDevice_modbus::stopCapture()
{
    stop();
    dvrDevice::stopCapture();
}

void dvrDevice_modbus::handleCommand(dvrCommand const& command)
{
    dvrDevice::handleCommand(command);
    if (command.isIdent(dvr::US("host")) || command.isIdent(dvr::US("port")) || command.isIdent(dvr::US("unitid")))
        m_reconnect = true;
}

void dvrDevice_modbus::dropContext()
{
    if (m_context == nullptr)
        return;
    modbus_close(m_context);
    modbus_free(m_context);
    m_context = nullptr;
}

void dvrDevice_modbus::setStatus(dvr::UString const& name, dvr::UString const& text)
{
    int const saved = errno;
    getSettingSet()->setS(name, text);
    errno = saved;
}

void dvrDevice_modbus::updateDIO()
{
    ErrnoViewer const guard(*this);
    errno = 0;
    if (m_reconnect.exchange(false) && m_context != nullptr) {
        dropContext();
        setStatus(dvr::US("connectionstate"), tr("Disconnected"));
    }
    if (m_context == nullptr && !connect())
        return;
    writeOutputs();
    if (!readInputs())
        return;
    readInputRegisters();
}

bool dvrDevice_modbus::connect()
{
    dvrSettingSet const& settings = *getSettingSet();
    std::string const host = settings.getS(dvr::US("host")).getUTF8();
    if (host.empty()) {
        setStatus(dvr::US("connectionstate"), tr("Disconnected"));
        return false;
    }
    m_context = modbus_new_tcp(host.c_str(), settings.getI(dvr::US("port")));
    if (m_context == nullptr) {
        setStatus(dvr::US("connectionstate"), tr("Invalid hostname or IP address"));
        return false;
    }
    setStatus(dvr::US("connectionstate"),
              dvr::UString::format(dvr::US("%s (%s...)"), settings.getS(dvr::US("connectionstate")), tr("Connecting")));
    int const response = settings.getI(dvr::US("response_timeout"));
    modbus_set_response_timeout(m_context, static_cast<std::uint32_t>(response / 1000),
                                static_cast<std::uint32_t>(response % 1000 * 1000));
    int const byte = settings.getI(dvr::US("byte_timeout"));
    modbus_set_byte_timeout(m_context, static_cast<std::uint32_t>(byte / 1000),
                            static_cast<std::uint32_t>(byte % 1000 * 1000));
    if (modbus_connect(m_context) == -1) {
        setStatus(dvr::US("connectionstate"), tr("Connection failed"));
        int const error = errno;
        dropContext();
        errno = error;
        return false;
    }
    errno = 0;
    modbus_set_slave(m_context, settings.getI(dvr::US("unitid")));
    setStatus(dvr::US("connectionstate"), tr("Ok"));
    if (settings.getI(dvr::US("errorrecovery")) != 0)
        modbus_set_error_recovery(m_context, MODBUS_ERROR_RECOVERY_PROTOCOL);
    return true;
}

void dvrDevice_modbus::writeOutputs()
{
    unsigned const count = numDIOOutputs();
    if (count == 0 || !(isOutputUpdated() || m_resendOutputs.load()))
        return;
    bool logical[maxBits] = {};
    consumeOutputBits(logical);
    bool const invert = getSettingSet()->getI(dvr::US("invertoutputs")) != 0;
    std::uint8_t bits[sc_maxBits] = {};
    for (unsigned i = 0; i < count; ++i)
        bits[i] = (logical[i] != invert) ? 1 : 0;
    if (modbus_write_bits(m_context, getSettingSet()->getI(dvr::US("outputaddr")), static_cast<int>(count), bits) ==
        -1) {
        printLibraryError();
        // Sent again, with the states of that moment, once the unit answers again.
        m_resendOutputs = true;
        return;
    }
    m_resendOutputs = false;
}

bool dvrDevice_modbus::readInputs()
{
    unsigned const count = numDIOInputs();
    if (count == 0)
        return true;
    std::uint8_t bits[sc_maxBits] = {};
    if (modbus_read_input_bits(m_context, getSettingSet()->getI(dvr::US("inputaddr")), static_cast<int>(count), bits) ==
        -1) {
        printLibraryError();
        return false;
    }
    bool const invert = getSettingSet()->getI(dvr::US("invertinputs")) != 0;
    bool states[maxBits] = {};
    for (unsigned i = 0; i < count; ++i)
        states[i] = (bits[i] != 0) != invert;
    int const error = errno;
    if (assignInputBits(states))
        notify(DVR_NOTIFY_CHANGED);
    errno = error;
    return true;
}

ModbusRegisterValue dvrDevice_modbus::readInputRegister(int address)
{
    ModbusRegisterValue result;
    result.time = dvrTime::now();
    if (m_context == nullptr)
        return result;
    std::uint16_t value = 0;
    if (modbus_read_input_registers(m_context, address, 1, &value) == -1) {
        printLibraryError();
        return result;
    }
    result.value = value;
    result.valid = true;
    return result;
}
