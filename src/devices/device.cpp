// The device base class: its settings, the device-level set commands, the watchdog check, and the
// creation of devices by type key.
#include "devices/device.h"

#include "devices/camera.h"
#include "devices/digital_io.h"
#include "objects/setting_set.h"
#include "text/message_text.h"
#include "tools/command.h"
#include "tools/time.h"

#include <wx/intl.h>
#include <wx/log.h>

namespace {

dvr::UString translated(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

} // namespace

dvrDevice::dvrDevice(dvrCore* core) : dvrObject(core)
{
    dvrSettingSet& settings = *getSettingSet();
    settings.setType(dvr::US("device"));
    settings.beginGroup(dvr::US("grp_device"), translated("Device settings"));
    settings.add(dvr::US("ID"), translated("ID"),
                 translated("This number identifies the card. In case you have to redo these settings, make sure you "
                            "give the same identifier."),
                 {DVR_HIDDEN, DVR_VALUE_INT}, DVR_SETTING_ADVANCED);
    settings.setIn(dvr::US("ID"), -1);
    idSetting = settings.get(dvr::US("ID"));
    settings.endGroup();
}

dvrDevice::~dvrDevice() = default;

void dvrDevice::handleCommand(dvrCommand const& command)
{
    // Stores the value; a plain "password" is scrambled there and only its scrambled form kept.
    dvrObject::handleCommand(command);
    if (auto* const camera = dynamic_cast<dvrCamera*>(this))
        camera->applyCameraCommand(command);
    if (!command.isType(dvr::US("int")))
        return;

    int const number = atoi(command.param[4]);
    if (command.isIdent(dvr::US("DIO_on")) || command.isIdent(dvr::US("DIO_off"))) {
        auto* const io = dynamic_cast<dvr::DigitalIO*>(this);
        // -1 is what rule editors send for "no output".
        if (io != nullptr && number != -1)
            io->writeDIOOutput(static_cast<unsigned>(number), command.isIdent(dvr::US("DIO_on")));
        return;
    }
    static char const* const monitorOutputs[] = {"TV0", "TV1", "TV2", "TV3"};
    for (unsigned output = 0; output < 4; ++output) {
        if (command.isIdent(dvr::UString::fromASCII(monitorOutputs[output]))) {
            setTVOUT(output, static_cast<unsigned>(number));
            return;
        }
    }
    if (command.isIdent(dvr::US("ID"))) {
        if (auto* const camera = dynamic_cast<dvrCamera*>(this))
            camera->setIdentityDevice(number);
    }
}

bool dvrDevice::setTVOUT(unsigned, unsigned)
{
    return false;
}

bool dvrDevice::enableWatchDog(int)
{
    return false;
}

bool dvrDevice::disableWatchDog()
{
    return false;
}

int dvrDevice::getID() const
{
    std::shared_ptr<dvrSetting> const setting = idSetting.lock();
    if (!setting)
        return -1;
    // Read through the set, whose lock guards every value.
    return getSettingSet()->getI(dvr::US("ID"));
}

void dvrDevice::addWatchDog()
{
    dvrSettingSet& settings = *getSettingSet();
    settings.add(dvr::US("watchdog"), translated("Enable watchdog"),
                 translated("The watchdog feature monitors the recorder. The recorder constantly tells watchdog that "
                            "the recorder is still alive. If the recorder doesn't respond within the number of seconds "
                            "specified in `Watchdog timer', the watchdog will reboot the computer."),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.add(dvr::US("watchdogtime"), translated("Watchdog timer"), translated("The value is in seconds."),
                 {DVR_SLIDER, DVR_VALUE_INT}, dvrSetting::Limits{30, 180}, 0);
    settings.setIn(dvr::US("watchdogtime"), 60);
}

void dvrDevice::checkWatchDog()
{
    if (dvrTime::now().secs() <= lastWatchDogCheck.load())
        return;
    dvrSettingSet const& settings = *getSettingSet();
    if (settings.getI(dvr::US("watchdog")) == 1)
        enableWatchDog(settings.getI(dvr::US("watchdogtime")));
    else
        disableWatchDog();
    lastWatchDogCheck = dvrTime::now().secs();
}

dvrDevice* createDeviceOfType(dvr::UString const& typeKey)
{
    return dvr::createDeviceOfType(getSupportedDevices(), typeKey);
}

dvrDevice* dvr::createDeviceOfType(DeviceTypeList const& types, UString const& typeKey)
{
    for (PeripheralFactory<dvrDevice> const& record : types) {
        if (record.typeKey.getUTF8() != typeKey.getUTF8())
            continue;
        if (record.creator == nullptr)
            break;
        if (dvrDevice* const device = record.creator(typeKey.getLegacy().c_str(), record.userData))
            return device;
        break;
    }
    wxLogError("[DEVICE] Device type %s not handled in createDeviceOfType().", dvr::quotewx(typeKey.getWX()));
    return nullptr;
}
