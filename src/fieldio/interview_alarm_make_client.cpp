// The alarm report client: its settings, its registration, the request template and what it watches.
#include "fieldio/interview_alarm_make_client.h"

#include "core/core.h"
#include "devices/camera.h"
#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "fieldio/interview_alarm_namespace.h"
#include "fieldio/translate.h"
#include "network/url_task.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "objects/setting_set.h"
#include "rules/event.h"
#include "runtime/task_scheduler.h"
#include "users/abstract_user_manager.h"
#include "users/passwords.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using dvr::US;
using dvr::UString;
using dvr::fieldio::tr;

dvrDevice* createInterviewClient(char const*, void*)
{
    return new IVinterVIEW_AlarmMakeClient();
}

dvr::DeviceAdder const s_interviewAdder(PeripheralFactory<dvrDevice>(0, IVinterVIEW_AlarmMakeClient::typeKey,
                                                                     "interVIEW client", &createInterviewClient,
                                                                     nullptr, nullptr, dvr::Cameraness::NotCamera,
                                                                     dvr::DeviceCategory::Remote));

// The system errors a camera raises while it receives no pictures: this prefix and its name.
constexpr char videoLostPrefix[] = "videolost_";

// The request with the placeholders of its five values, built once.
UString const& requestTemplate()
{
    static UString const text =
        UString::fromUTF8(std::string("<?xml version=\"1.0\"?>"
                                      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                                      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                                      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                                      "\t<SOAP-ENV:Body>"
                                      "\t\t<interVIEW_AlarmMake xmlns=\"") +
                          dvr::interview::serviceNamespace +
                          "\">"
                          "\t\t\t<ivAuth>|AUTH|</ivAuth>"
                          "\t\t\t<ivChip>|CHIP|</ivChip>"
                          "\t\t\t<ivZone>|ZONE|</ivZone>"
                          "\t\t\t<ivType>|TYPE|</ivType>"
                          "\t\t\t<ivComment>|COMMENT|</ivComment>"
                          "\t\t</interVIEW_AlarmMake>"
                          "\t</SOAP-ENV:Body>"
                          "</SOAP-ENV:Envelope>");
    return text;
}

// The value as XML character data: the five markup characters as entity references.
UString escaped(UString const& value)
{
    std::string const bytes = value.getUTF8();
    std::string out;
    out.reserve(bytes.size());
    for (char const c : bytes) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return UString::fromUTF8(out);
}

// A credential setting's plain text: the scrambled form unscrambled; a value from before it was
// scrambled (no leading "}") as it stands.
UString plainCredential(UString const& stored)
{
    if (stored.empty() || stored[0] != dvr::storedPasswordMark)
        return stored;
    return decryptPassword(stored);
}

bool isVideoLostError(dvrEntityId const& id)
{
    return id.getName().startsWith(UString::fromASCII(videoLostPrefix));
}

} // namespace

UString mandatoryField(UString const& label)
{
    if (label.empty())
        return label;
    return label.trimRight() + US(" *");
}

UString interVIEWAlarmMakeMessage(UString const& auth, UString const& chip, UString const& zone, UString const& type,
                                  UString const& comment)
{
    // From the last placeholder to the first: each one still to be replaced lies before every value
    // put in so far, and the escaped values hold no "|" replacement could meet anyway.
    return requestTemplate()
        .replaceFirstCopy(US("|COMMENT|"), escaped(comment))
        .replaceFirstCopy(US("|TYPE|"), escaped(type))
        .replaceFirstCopy(US("|ZONE|"), escaped(zone))
        .replaceFirstCopy(US("|CHIP|"), escaped(chip))
        .replaceFirstCopy(US("|AUTH|"), escaped(auth));
}

IVinterVIEW_AlarmMakeClient::IVinterVIEW_AlarmMakeClient()
    : dvrObject(dvr::deviceServices().core()), dvrDevice(dvr::deviceServices().core())
{
    dvrSettingSet& settings = *getSettingSet();
    dvrSettingSet::Type const text{DVR_TEXT, DVR_VALUE_STRING};
    settings.add(US("url"), mandatoryField(tr("URL")), tr("The URL of the interVIEW server."), text);
    settings.add(US("username"), tr("Username"),
                 tr("The username that is used to log in to the server. If no authentication is needed, this "
                    "field should be left empty."),
                 text);
    settings.add(US("password"), tr("Password"), tr("The user's password."), text, DVR_SETTING_SECRET);
    // A credential of the service: held scrambled like the password.
    settings.add(US("ivauth"), mandatoryField(tr("Authentication code")),
                 tr("The value that is used in the ivAuth element of the message."), text, DVR_SETTING_SECRET);
    settings.add(US("ivchip"), mandatoryField(tr("Recorder ID")),
                 tr("The value that is used in the ivChip element of the message."), text);
    settings.add(US("minmotioneventinterval"), tr("Minimum time interval between motion events"),
                 tr("The minimum time interval (in seconds) between sending motion event messages."),
                 {DVR_NUMBER, DVR_VALUE_INT}, dvrSettingSet::Limits{0, 100}, 0);
    settings.add(US("cameranameincomment"), tr("Add camera name into the ivComment field"), UString(),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.add(UString(), tr("Fields marked with * are mandatory."), UString(), {DVR_LABEL, DVR_VALUE_NONE},
                 DVR_SETTING_NOSAVE);
    settings.setIn(US("minmotioneventinterval"), m_minMotionInterval);
    settings.addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

IVinterVIEW_AlarmMakeClient::~IVinterVIEW_AlarmMakeClient()
{
    deinit();
    {
        std::lock_guard const lock(m_stateLock);
        m_ending = true;
    }
    m_eventSlot.disconnectAll(dvr::WaitMode::Wait);
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
    // Ends every observation, the "resolved" properties' too, waiting for a delivery in progress.
    detachNotifiers();
    std::lock_guard const lock(m_stateLock);
    m_motionTable.clear();
}

void IVinterVIEW_AlarmMakeClient::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrDevice::receiveNotify(notifier, flag, data);
    switch (flag) {
    case DVR_NOTIFY_SETTING_CHANGE: {
        auto const* const changed = dynamic_cast<dvrChangedSetting const*>(data);
        auto* const settings = dynamic_cast<dvrSettingSet*>(notifier);
        if (changed == nullptr || settings == nullptr)
            return;
        if (auto* const camera = dynamic_cast<dvrCamera*>(settings->getObject()))
            cameraSettingChanged(*camera, changed->getName());
        else if (settings == getSettingSet())
            ownSettingChanged(changed->getName(), changed->getS(), changed->getI());
        return;
    }
    case DVR_NOTIFY_CHANGED:
        if (notifier != nullptr && notifier == static_cast<dvrNotifier*>(getCore()))
            cameraAdded(data);
        return;
    case DVR_NOTIFY_CHILD_ADDED:
        errorAdded(notifier, data);
        return;
    case DVR_NOTIFY_PROPERTY_UPDATED:
        errorResolvedChanged(data);
        return;
    default:
        return;
    }
}

bool IVinterVIEW_AlarmMakeClient::areMandatoryOptionsSet() const
{
    dvrSettingSet const& settings = *getSettingSet();
    return !settings.getS(US("ivauth")).empty() && !settings.getS(US("ivchip")).empty();
}

UString IVinterVIEW_AlarmMakeClient::commentFieldValue(dvrCamera const* camera) const
{
    if (camera == nullptr || getSettingSet()->getI(US("cameranameincomment")) == 0)
        return UString();
    return camera->getName();
}

UString IVinterVIEW_AlarmMakeClient::zoneFieldValue(dvrCamera const* camera) const
{
    dvrCore const* const core = getCore();
    if (camera == nullptr || core == nullptr)
        return UString();
    return UString::format(US("%d"), core->devices().getCameraNumber(camera, nullptr));
}

UString IVinterVIEW_AlarmMakeClient::message(UString const& zone, UString const& type, UString const& comment) const
{
    dvrSettingSet const& settings = *getSettingSet();
    return interVIEWAlarmMakeMessage(plainCredential(settings.getS(US("ivauth"))), settings.getS(US("ivchip")), zone,
                                     type, comment);
}

UString IVinterVIEW_AlarmMakeClient::motionAlarmMessage(dvrCamera const* camera) const
{
    return message(zoneFieldValue(camera), US("0"), commentFieldValue(camera));
}

UString IVinterVIEW_AlarmMakeClient::connectionLostMessage(dvrCamera const* camera, bool failed) const
{
    return message(zoneFieldValue(camera), failed ? US("ConnectionFailed") : US("ConnectionRecovered"),
                   commentFieldValue(camera));
}

UString IVinterVIEW_AlarmMakeClient::notificationMessage(dvrCamera const* camera) const
{
    return message(zoneFieldValue(camera), US("Notification"), commentFieldValue(camera));
}

void IVinterVIEW_AlarmMakeClient::send(UString const& body)
{
    UString url;
    {
        std::lock_guard const lock(m_stateLock);
        if (m_ending)
            return;
        url = m_url;
    }
    dvrSettingSet const& settings = *getSettingSet();
    auto* const task =
        new dvr::URLTask(url, settings.getS(US("username")), plainCredential(settings.getS(US("password"))), body);
    task->addHeaderLine(US("Content-Type: text/xml; charset=\"utf-8\""));
    task->addHeaderLine(US("Cache-Control: no-cache"));
    task->addHeaderLine(US("Accept:"));
    task->addHeaderLine(US("SOAPAction: \"") + UString::fromASCII(dvr::interview::serviceNamespace) +
                        US("/interVIEW_AlarmMake\""));
    dvrCore* const core = getCore();
    dvr::TaskScheduler* const scheduler = core == nullptr ? nullptr : core->getScheduler();
    if (scheduler == nullptr || !scheduler->pushTask(task))
        delete task;
}

void IVinterVIEW_AlarmMakeClient::setUrl(UString const& url)
{
    std::lock_guard const watching(m_watchLock);
    bool wasEmpty = false;
    {
        std::lock_guard const lock(m_stateLock);
        if (m_ending)
            return;
        wasEmpty = m_url.empty();
        m_url = url;
    }
    if (wasEmpty && !url.empty())
        startEventMonitoring();
    else if (!wasEmpty && url.empty())
        endEventMonitoring();
}

void IVinterVIEW_AlarmMakeClient::startEventMonitoring()
{
    dvr::Event::observeEvents(m_eventSlot);
    dvrCore* const core = getCore();
    if (core != nullptr) {
        if (auto const cameras = core->devices().getCameras()) {
            for (dvrSharedObject<dvrCamera> const& camera : *cameras) {
                if (camera)
                    camera->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
            }
        }
        core->addObserver(this, DVR_NOTIFY_CHANGED);
    }
    {
        dvrReadOnlyMutexLocker lock(g_entityManagerMutex);
        if (dvrEntityManager* const manager = dvr::getEntityManager())
            manager->errors.addObserver(this, DVR_NOTIFY_CHILD_ADDED);
    }
    observeVideoLostErrors();
}

void IVinterVIEW_AlarmMakeClient::observeVideoLostErrors()
{
    dvrSharedObject<dvrEntityGroup<dvr::Error>::ElementMap const> errors;
    {
        dvrReadOnlyMutexLocker lock(g_entityManagerMutex);
        if (dvrEntityManager* const manager = dvr::getEntityManager())
            errors = manager->errors.getElements();
    }
    if (!errors)
        return;
    for (auto const& [id, error] : *errors) {
        if (error && isVideoLostError(id))
            error->resolved.addObserver(this, DVR_NOTIFY_PROPERTY_UPDATED);
    }
}

void IVinterVIEW_AlarmMakeClient::endEventMonitoring()
{
    m_eventSlot.disconnectAll(dvr::WaitMode::Wait);
    dvrCore* const core = getCore();
    if (core != nullptr) {
        if (auto const cameras = core->devices().getCameras()) {
            for (dvrSharedObject<dvrCamera> const& camera : *cameras) {
                if (camera)
                    camera->getSettingSet()->removeObserver(this, DVR_NOTIFY_SETTING_CHANGE);
            }
        }
        core->removeObserver(this, DVR_NOTIFY_CHANGED);
    }
    dvrReadOnlyMutexLocker lock(g_entityManagerMutex);
    if (dvrEntityManager* const manager = dvr::getEntityManager()) {
        manager->errors.removeObserver(this, DVR_NOTIFY_CHILD_ADDED);
        manager->errors.removeObserver(this, DVR_NOTIFY_CHILD_REMOVED);
    }
    // The observations of the "resolved" properties stay: a video-lost change while not watching
    // is still reported, to the empty URL, where its request fails.
}

void IVinterVIEW_AlarmMakeClient::onEvent(dvrSharedObject<dvr::Event const> const& event)
{
    if (!event || event->getLink().empty() || !areMandatoryOptionsSet())
        return;
    dvrCore* const core = getCore();
    if (core == nullptr)
        return;
    UString recorder;
    if (dvrSharedObject<dvrDevice> const client =
            core->devices().findClientBySerialNumber(event->getSourceSerial(), event->getLink()))
        recorder = client->getName();
    dvrSharedObject<dvrCamera> const camera = core->devices().getCamera(event->getLink(), recorder);
    if (camera)
        send(notificationMessage(camera.operator->()));
}

void IVinterVIEW_AlarmMakeClient::cameraSettingChanged(dvrCamera& camera, UString const& setting)
{
    if (setting != US("motion_detected") || !areMandatoryOptionsSet() || !camera.enabled())
        return;
    dvrTime const now = dvrTime::now();
    {
        // Decided and noted under one lock, so two capture threads of one camera never both report.
        std::lock_guard const lock(m_stateLock);
        dvrTime& last = m_motionTable[&camera];
        if (now.secs() - last.secs() <= m_minMotionInterval)
            return;
        last = now;
    }
    send(motionAlarmMessage(&camera));
}

void IVinterVIEW_AlarmMakeClient::ownSettingChanged(UString const& setting, UString const& text, int value)
{
    if (setting == US("url")) {
        setUrl(text);
    } else if (setting == US("minmotioneventinterval")) {
        std::lock_guard const lock(m_stateLock);
        m_minMotionInterval = value;
    }
}

void IVinterVIEW_AlarmMakeClient::cameraAdded(dvrNotifyData* data)
{
    auto const* const added = dynamic_cast<dvrObjectAdded const*>(data);
    if (added == nullptr)
        return;
    if (auto* const camera = dynamic_cast<dvrCamera*>(added->object))
        camera->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

void IVinterVIEW_AlarmMakeClient::errorAdded(dvrNotifier* notifier, dvrNotifyData* data)
{
    dvrReadOnlyMutexLocker lock(g_entityManagerMutex);
    dvrEntityManager* const manager = dvr::getEntityManager();
    if (manager == nullptr || notifier != static_cast<dvrNotifier*>(&manager->errors))
        return;
    // A new error starts unresolved: only its later changes are reported.
    if (auto* const error = dynamic_cast<dvr::Error*>(data); error != nullptr && isVideoLostError(error->getPath()))
        error->resolved.addObserver(this, DVR_NOTIFY_PROPERTY_UPDATED);
}

void IVinterVIEW_AlarmMakeClient::errorResolvedChanged(dvrNotifyData* data)
{
    auto const* const property = dynamic_cast<dvrProperty<bool> const*>(data);
    if (property == nullptr || !areMandatoryOptionsSet())
        return;
    dvrSharedObject<dvrEntity> holder;
    dvr::Error const* error = nullptr;
    {
        dvrReadOnlyMutexLocker lock(g_entityManagerMutex);
        dvrEntityManager* const manager = dvr::getEntityManager();
        if (manager == nullptr)
            return;
        error = dynamic_cast<dvr::Error const*>(manager->findChild(property->getPath().getParent(), holder));
    }
    if (error == nullptr)
        return;
    dvrCore const* const core = getCore();
    if (core == nullptr)
        return;
    dvrSharedObject<dvrCamera> const camera = core->devices().getCamera(error->getPath().getName().afterFirst('_'));
    if (!camera)
        return;
    send(connectionLostMessage(camera.operator->(), !property->getValue()));
}
