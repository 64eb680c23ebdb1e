// The serial pass-through device: its settings and registration, opening its two ports, the cycle
// that passes their bytes across and the recording of what they receive.
#include "serial/devices/device_serial_passthrough.h"

#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "serial/serial_port.h"
#include "tools/command.h"
#include "tools/path.h"

#include <wx/intl.h>

#include <cinttypes>
#include <filesystem>

namespace dvr {

namespace {

dvrDevice* createSerialPassthrough(char const*, void*)
{
    return new Device_serialPassthrough();
}

DeviceAdder const s_serialPassthroughAdder(
    PeripheralFactory<dvrDevice>(0, "serialpassthrough", "Serial port passthrough", &createSerialPassthrough, nullptr,
                                 nullptr, Cameraness::NotCamera, DeviceCategory::IODevice));

UString tr(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

UString indexed(char const* pattern, std::size_t index)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, static_cast<int>(index));
    return UString::fromUTF8(text);
}

} // namespace

Device_serialPassthrough::Device_serialPassthrough()
    : dvrObject(deviceServices().core()), dvrDevice(deviceServices().core())
{
    dvrSettingSet& settings = *getSettingSet();
    {
        auto const general = settings.createGroup(US("grp_general"), tr("General"), 0);
        for (std::size_t i = 0; i < 2; ++i) {
            char label[64];
            std::snprintf(label, sizeof label, wxGetTranslation("Serial port %d").utf8_str().data(),
                          static_cast<int>(i + 1));
            settings.add(indexed("port%d", i), UString::fromUTF8(label), UString(), {DVR_CHOICE, DVR_VALUE_STRING},
                         DVR_SETTING_OBJECT_LINK, &SerialPortFiller::getInstance());
            std::snprintf(label, sizeof label, wxGetTranslation("Serial port %d status").utf8_str().data(),
                          static_cast<int>(i + 1));
            settings.add(indexed("port%dstatus", i), UString::fromUTF8(label), UString(), {DVR_TEXT, DVR_VALUE_STRING},
                         DVR_SETTING_NOSAVE | DVR_SETTING_READONLY);
        }
        settings.add(US("recorddata"), tr("Record incoming data"),
                     tr("Record incoming data from the serial ports to files in the log directory. The feature is "
                        "intended to be only used temporarily for debugging purposes, and will be reset on restart."),
                     {DVR_CHECKBOX, DVR_VALUE_INT}, DVR_SETTING_NOSAVE);
        settings.add(US("recorddatastatus"), tr("Recorded amount"), UString(), {DVR_TEXT, DVR_VALUE_STRING},
                     DVR_SETTING_NOSAVE | DVR_SETTING_READONLY);
    }
    settings.setDepend(US("recorddatastatus"), US("recorddata"));
    m_logFolder = std::filesystem::path(getPath(dvrPath::LogFile).getUTF8()).parent_path().string();
    m_brokenRequest = m_brokenRequestHandler.request(nullptr);
    SerialPort::s_serialPortDenouncedSignal.connect(m_portDenouncedSlot);
    SerialPort::s_serialPortAnnouncedSignal.connect(m_portAnnouncedSlot);
    m_captureRequest = requestCapture();
}

Device_serialPassthrough::~Device_serialPassthrough()
{
    notify(DVR_NOTIFY_DESTROYED);
    deinit();
    m_portDenouncedSlot.disconnectAll(WaitMode::Wait);
    m_portAnnouncedSlot.disconnectAll(WaitMode::Wait);
    m_brokenRequest = RequestHandle();
    m_captureRequest = RequestHandle();
    std::lock_guard const lock(m_mutex);
    closeLog(0);
    closeLog(1);
}

void Device_serialPassthrough::setLogFolder(std::string folder)
{
    std::lock_guard const lock(m_mutex);
    m_logFolder = std::move(folder);
}

bool Device_serialPassthrough::startCapture()
{
    bool const started = dvrDevice::startCapture();
    std::lock_guard const lock(m_mutex);
    dvrSettingSet& settings = *getSettingSet();
    bool bothOpen = true;
    for (std::size_t i = 0; i < 2; ++i) {
        m_ports[i] = SerialPort::create(settings.getS(indexed("port%d", i)));
        settings.setS(indexed("port%dstatus", i), m_ports[i] != nullptr ? tr("Ok") : tr("Failed to open"));
        bothOpen = bothOpen && m_ports[i] != nullptr;
    }
    if (bothOpen)
        m_brokenRequest = RequestHandle();
    return started;
}

void Device_serialPassthrough::stopCapture()
{
    {
        std::lock_guard const lock(m_mutex);
        m_ports = {};
        dvrSettingSet& settings = *getSettingSet();
        settings.setS(US("port0status"), UString());
        settings.setS(US("port1status"), UString());
        if (!m_brokenRequest.active())
            m_brokenRequest = m_brokenRequestHandler.request(nullptr);
    }
    dvrDevice::stopCapture();
}

void Device_serialPassthrough::restart()
{
    RequestHandle stop = requestCaptureStop();
    stop.reset();
}

void Device_serialPassthrough::handleCommand(dvrCommand const& command)
{
    dvrDevice::handleCommand(command);
    if (command.isType(US("string")) && (command.isIdent(US("port0")) || command.isIdent(US("port1"))))
        restart();
}

void Device_serialPassthrough::onPortAnnounced(SerialPort*)
{
    bool missing = false;
    {
        std::lock_guard const lock(m_mutex);
        missing = m_ports[0] == nullptr || m_ports[1] == nullptr;
    }
    if (missing && isCapturing())
        restart();
}

void Device_serialPassthrough::onPortDenounced(SerialPort* port)
{
    // The table hands out links for announced names, so the port is recognised by its name.
    bool used = false;
    {
        std::lock_guard const lock(m_mutex);
        for (SerialPort* const open : m_ports)
            used = used || (open != nullptr && open->getName() == port->getName());
    }
    if (used)
        restart();
}

void Device_serialPassthrough::closeLog(std::size_t index)
{
    if (m_logFiles[index] != nullptr)
        std::fclose(m_logFiles[index]);
    m_logFiles[index] = nullptr;
    m_lastStamp[index].reset();
}

void Device_serialPassthrough::logChunk(std::size_t index, unsigned char const* bytes, int count, dvrTime now)
{
    if (m_logFiles[index] == nullptr) {
        std::string const name = m_logFolder + "/serialpassthrough" + std::to_string(index + 1) + ".log";
        m_logFiles[index] = std::fopen(name.c_str(), "wb");
        if (m_logFiles[index] == nullptr)
            return;
        m_loggedBytes[index] = 0;
        if (!m_recordStart)
            m_recordStart = now;
    }
    std::int64_t const elapsed = (now - *m_recordStart).toMilliSeconds();
    if (!m_lastStamp[index] || *m_lastStamp[index] != elapsed) {
        std::fprintf(m_logFiles[index], "%s%" PRId64 ":\t", m_loggedBytes[index] > 0 ? "\n" : "", elapsed);
        m_lastStamp[index] = elapsed;
    }
    for (int i = 0; i < count; ++i)
        std::fprintf(m_logFiles[index], " %02X", bytes[i]);
    std::fflush(m_logFiles[index]);
    m_loggedBytes[index] += static_cast<std::uint32_t>(count);
}

void Device_serialPassthrough::pass(std::size_t from, dvrTime now, bool recording)
{
    SerialPort* const source = m_ports[from];
    SerialPort* const destination = m_ports[1 - from];
    unsigned char buffer[sc_chunk];
    for (;;) {
        int const count = source->recvData(buffer, sizeof buffer);
        if (count < 1)
            break;
        destination->sendData(buffer, static_cast<unsigned>(count));
        if (recording)
            logChunk(from, buffer, count, now);
        if (static_cast<unsigned>(count) != sc_chunk)
            break;
    }
    if (recording) {
        char status[64];
        std::snprintf(status, sizeof status, "%u B / %u B", m_loggedBytes[0], m_loggedBytes[1]);
        UString const text = UString::fromUTF8(status);
        if (getSettingSet()->getS(US("recorddatastatus")) != text)
            getSettingSet()->setS(US("recorddatastatus"), text);
    }
}

void Device_serialPassthrough::refresh()
{
    std::lock_guard const lock(m_mutex);
    if (m_ports[0] == nullptr || m_ports[1] == nullptr)
        return;
    bool const recording = getSettingSet()->getI(US("recorddata")) != 0;
    for (std::size_t i = 0; i < 2; ++i)
        if (m_logFiles[i] != nullptr && (!recording || m_loggedBytes[i] > sc_maxLoggedBytes))
            closeLog(i);
    if (!recording)
        m_recordStart.reset();
    dvrTime const now = dvrTime::now();
    pass(0, now, recording);
    pass(1, now, recording);
}

} // namespace dvr
