// The alarm-text source device: its settings, its registration and the start and stop of its reader.
#include "fieldio/device_alarm_source.h"

#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "fieldio/alarm_parser.h"
#include "fieldio/alarm_reader.h"
#include "fieldio/translate.h"
#include "objects/setting_set.h"
#include "serial/serial_port.h"
#include "tools/command.h"

#include <cstdlib>

namespace dvr {

using fieldio::tr;

namespace {

dvrDevice* createAlarmSource(char const*, void*)
{
    return new Device_AlarmSource();
}

DeviceAdder const s_alarmSourceAdder(PeripheralFactory<dvrDevice>(0, "alarmsource", "Alarm Source", &createAlarmSource,
                                                                  nullptr, nullptr, Cameraness::NotCamera,
                                                                  DeviceCategory::IODevice));

} // namespace

Device_AlarmSource::Device_AlarmSource() : Device_AlarmSource(deviceServices().core())
{
}

Device_AlarmSource::Device_AlarmSource(dvrCore* core) : dvrObject(core), dvrDevice(core), m_core(core)
{
    dvrSettingSet& settings = *getSettingSet();
    {
        auto const general = settings.createGroup(UString(), tr("General"), 0);
        {
            auto const source = settings.createGroup(US("grp_source"), tr("Source settings"), 0);
            settings.add(US("srctype"), tr("Type"), UString(), {DVR_CHOICE, DVR_VALUE_STRING});
            settings.addOption(US("srctype"), tr("Disabled"), 0, UString());
            settings.addOption(US("srctype"), US("UDP"), 1, US("udp"));
            settings.addOption(US("srctype"), US("Serial port"), 2, US("serialport"));
            {
                auto const udp = settings.createGroup(US("grp_udp"), UString(), DVR_SETTING_INLINE);
                settings.add(US("udpmode"), tr("UDP mode"), UString(), {DVR_CHOICE, DVR_VALUE_STRING});
                settings.addOption(US("udpmode"), US("Broadcast"), 0, US("broadcast"));
                settings.addOption(US("udpmode"), US("Unicast"), 0, US("unicast"));
                settings.add(US("udpport"), tr("UDP port"), UString(), {DVR_NUMBER, DVR_VALUE_INT}, {0, 65535}, 0);
                settings.add(US("allowedsenders"), tr("Allowed senders"),
                             tr("The IP addresses, separated by commas, that may send alarm texts. When empty, "
                                "every address may."),
                             {DVR_TEXT, DVR_VALUE_STRING});
            }
            {
                auto const serial = settings.createGroup(US("grp_serialport"), UString(), DVR_SETTING_INLINE);
                settings.add(US("serialport"), tr("Serial port"), UString(), {DVR_CHOICE, DVR_VALUE_STRING},
                             DVR_SETTING_OBJECT_LINK, &SerialPortFiller::getInstance());
            }
        }
        {
            auto const parser = settings.createGroup(US("grp_parser"), tr("Parser settings"), 0);
            settings.add(US("parser"), tr("Parser"), UString(), {DVR_CHOICE, DVR_VALUE_STRING}, 0,
                         &AlarmParser::TypeFiller::getInstance());
        }
        settings.add(US("enable"), tr("Enable"), UString(), {DVR_CHECKBOX, DVR_VALUE_INT});
    }
    settings.setDepend(US("grp_udp"), US("srctype"),
                       [](dvrSetting const& setting) { return setting.getS() == US("udp"); });
    settings.setDepend(US("grp_serialport"), US("srctype"),
                       [](dvrSetting const& setting) { return setting.getS() == US("serialport"); });
    m_brokenRequest = m_brokenRequestHandler.request(nullptr);
}

Device_AlarmSource::~Device_AlarmSource()
{
    deinit();
    m_brokenRequest = RequestHandle();
    m_enableRequest = RequestHandle();
    m_reader.reset();
}

void Device_AlarmSource::handleCommand(dvrCommand const& command)
{
    dvrDevice::handleCommand(command);
    if (command.isIdent(US("srctype")) || command.isIdent(US("udpmode")) || command.isIdent(US("udpport")) ||
        command.isIdent(US("serialport")) || command.isIdent(US("allowedsenders"))) {
        // Stops the reader; dropping the request at once starts it again with the new values.
        static_cast<void>(requestCaptureStop());
    } else if (command.isIdent(US("enable"))) {
        if (std::atoi(command.param[4].getUTF8().c_str()) != 0)
            m_enableRequest = requestCapture();
        else
            m_enableRequest = RequestHandle();
    }
}

bool Device_AlarmSource::startCapture()
{
    if (!dvrDevice::startCapture())
        return false;
    dvrSettingSet const& settings = *getSettingSet();
    UString const type = settings.getS(US("srctype"));
    auto const& types = AlarmParser::parserTypes();
    auto const found = types.find(settings.getS(US("parser")));
    if (found != types.end()) {
        std::unique_ptr<AlarmParser> parser = found->second.creator(m_core);
        if (type == US("udp"))
            m_reader = std::make_unique<AlarmReader_UDP>(std::move(parser));
        else if (type == US("serialport"))
            m_reader = std::make_unique<AlarmReader_SerialPort>(std::move(parser));
    }
    if (m_reader) {
        if (m_reader->init(settings) && m_reader->start()) {
            m_brokenRequest = RequestHandle();
            return true;
        }
        m_reader.reset();
    }
    dvrDevice::stopCapture();
    return false;
}

void Device_AlarmSource::stopCapture()
{
    if (m_reader)
        m_reader->stop();
    m_reader.reset();
    m_brokenRequest = m_brokenRequestHandler.request(nullptr);
    dvrDevice::stopCapture();
}

} // namespace dvr
