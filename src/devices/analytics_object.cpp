// The common part of the analytics objects: their settings, detection state, linked area and camera.
#include "devices/analytics_object.h"

#include "devices/analytics_api.h"
#include "devices/analytics_remote.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "objects/entity_link.h"
#include "objects/local_host.h"
#include "objects/setting_set.h"
#include "tools/command.h"

#include <wx/intl.h>

#include <utility>

namespace analytics {

namespace {

// Holds what the analytics kinds share: their settings, the detection value, and the way to their
// camera and area. The setting set ties it together: the getters read it anew on each call, while
// handleCommand acts on a line first and lets dvrObject store it last. For a mirrored object the
// camera lookups go through its client device, and commands and deletion are also passed to the
// remote link.
dvr::UString const& cameraSetting()
{
    static dvr::UString const name = dvr::US("analytic_camera");
    return name;
}

dvr::UString const& areaSetting()
{
    // Built on the first call, which the language makes thread-safe, and then reused by later
    // lookups.
    static dvr::UString const name = dvr::US("analytic_area");
    return name;
}

} // namespace

dvr::TLS<bool> BaseObject::s_redirect(true);

BaseObject::BaseObject(dvrCore* core, Type type) : dvrObject(core), m_type(type)
{
    dvrSettingSet& settings = *getSettingSet();
    settings.add(dvr::US("name"), translated("Name"),
                 translated("The name of the analyzer. The name will be used when referring to the analyzer (for "
                            "example in rules)."),
                 {DVR_TEXT, DVR_VALUE_STRING});
    settings.addHidden(cameraSetting(), DVR_VALUE_STRING);
    settings.addHidden(areaSetting(), DVR_VALUE_INT);
    settings.addHidden(dvr::US("analytic_timelimit"), DVR_VALUE_INT);
    settings.addHidden(dvr::US("analytic_framelimit"), DVR_VALUE_INT);
    settings.add(dvr::US("analytic_enabled"), translated("Enable this analyzer"), dvr::UString(),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.addHidden(dvr::US("original"), DVR_VALUE_STRING);
    // Needs an explicit default because 0 is a possible area id: getLinkedArea accepts ids from 0
    // up.
    settings.setI(areaSetting(), sc_invalidarea);
    settings.setI(dvr::US("analytic_timelimit"), 1);
    settings.setI(dvr::US("analytic_framelimit"), 25);
    settings.addHidden(dvr::US("analytic_needarea"), DVR_VALUE_INT, {0, 1}, DVR_SETTING_NOSAVE);
    settings.addHidden(dvr::US("analytic_needpreview"), DVR_VALUE_INT, {0, 1}, DVR_SETTING_NOSAVE);
    settings.setI(dvr::US("analytic_needarea"), 1);
    settings.setI(dvr::US("analytic_needpreview"), 1);
    // Empty here; each kind adds its own settings into it. Its flag (0x1000) is the settings model's.
    settings.createGroup(dvr::US("grp_analytics"), dvr::UString(), DVR_SETTING_INLINE);
    settings.setDepend(dvr::US("grp_analytics"), dvr::US("analytic_enabled"));
    settings.add(dvr::US("analytic_reset"), translated("Reset analyzer"), dvr::UString(), {DVR_BUTTON, DVR_VALUE_INT},
                 DVR_SETTING_NOSAVE);
    settings.setType(getTypeString(type));
}

dvr::UString BaseObject::translated(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

bool BaseObject::isEnabled() const
{
    return getSettingSet()->getI(dvr::US("analytic_enabled")) == 1;
}

void BaseObject::setDetected(int value)
{
    // Store and comparison are one atomic step, so when two threads set the same new value, only
    // one of them sees the old value and signals.
    if (m_detected.exchange(value) != value)
        detectionSignal.signal(value);
}

int BaseObject::getLinkedAreaId() const
{
    return getSettingSet()->getI(areaSetting());
}

ROI BaseObject::getLinkedArea() const
{
    dvrSettingSet const& settings = *getSettingSet();
    int const id = settings.getI(areaSetting());
    // An unlinked object returns here and spares the camera lookup.
    if (id == sc_invalidarea)
        return ROI();
    dvr::UString const device = isMirrored() ? getDeviceHost() : dvr::UString();
    dvrSharedObject<dvrCamera> const camera =
        dvr::deviceServices().camera(settings.getS(cameraSetting()), device).dynamicCast<dvrCamera>();
    // The stored id can outlive its area, so it is checked against the present count: with 3
    // areas, ids 0 to 2 pass.
    if (!camera || id < 0 || id >= camera->getAnalyticsAPI().roiCount())
        return ROI();
    return camera->getAnalyticsAPI().getArea(id);
}

bool BaseObject::checkArea(ROI const& area)
{
    // The setting is written only while a link is still stored, so repeated runs without an area
    // do not write -1 again each time.
    if (!area.isValid() && getLinkedAreaId() != sc_invalidarea)
        getSettingSet()->setI(areaSetting(), sc_invalidarea);
    return area.isValid();
}

bool BaseObject::needsArea() const
{
    return getSettingSet()->getI(dvr::US("analytic_needarea")) != 0;
}

bool BaseObject::needsPreview() const
{
    return getSettingSet()->getI(dvr::US("analytic_needpreview")) != 0;
}

std::int32_t BaseObject::getDeviceSerial() const
{
    dvrDevice* const client = getClientDevice();
    if (client == nullptr)
        return dvr::LocalHost::getNumber();
    // A client device of another class fails the cast and also reports 0.
    auto const* const link = dynamic_cast<dvrEntityLinkDevice const*>(client);
    return link != nullptr ? link->getServerSerial() : 0;
}

void BaseObject::setRemoteLink(std::shared_ptr<RemoteLink> link)
{
    // Declared outside the locked block so that the old link, if this was its last owner, is
    // destroyed after the mutex is released; its destructor is then free to take locks of its own.
    std::shared_ptr<RemoteLink> previous;
    {
        std::lock_guard<std::mutex> const locker(m_remoteLock);
        previous = std::exchange(m_remoteLink, std::move(link));
    }
}

std::shared_ptr<RemoteLink> BaseObject::remoteLink() const
{
    std::lock_guard<std::mutex> const locker(m_remoteLock);
    // The caller gets its own share, so the link stays alive during a call even when setRemoteLink
    // replaces it meanwhile.
    return m_remoteLink;
}

void BaseObject::deletedByUser()
{
    if (std::shared_ptr<RemoteLink> const link = remoteLink())
        link->deleteRemote();
}

void BaseObject::handleCommand(dvrCommand const& command)
{
    // Forwarding does not replace the local handling: the same line goes on to the steps below, so
    // the mirror changes as well.
    if (*s_redirect) {
        if (std::shared_ptr<RemoteLink> const link = remoteLink()) {
            // The reset line itself is still forwarded after this request, so both reach the link.
            if (command.isType(dvr::US("int")) && command.isIdent(dvr::US("analytic_reset")))
                link->renewSettings();
            link->forwardSet(command);
        }
    }
    // The new name is taken from the line because the setting still holds the old camera until the
    // base class stores it at the end.
    if (command.isIdent(cameraSetting()))
        attachToCamera(command.param[4]);
    if (command.isType(dvr::US("int"))) {
        if (command.isIdent(dvr::US("analytic_reset"))) {
            onReset();
        } else if (command.isIdent(dvr::US("analytic_enabled")) && command.param[4] == dvr::US("0")) {
            // The signal, if one is due, goes out before the line is stored, so a slot that calls
            // isEnabled still reads the old setting.
            setDetected(0);
            onReset();
        }
    }
    // Lines handled above must come here too, or their value would never reach the setting set.
    dvrObject::handleCommand(command);
}

void BaseObject::attachToCamera(dvr::UString const& camera)
{
    dvr::UString const device = isMirrored() ? getDeviceHost() : dvr::UString();
    // A device of that name that is not a camera fails the cast and is treated like a missing one.
    dvrSharedObject<dvrCamera> const found = dvr::deviceServices().camera(camera, device).dynamicCast<dvrCamera>();
    // The camera receives the object's name, not a pointer to it.
    if (found)
        found->getAnalyticsAPI().registerAnalytics(getName());
}

} // namespace analytics
