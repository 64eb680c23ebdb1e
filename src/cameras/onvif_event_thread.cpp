// The ONVIF camera's pull-point event thread: subscribe, pull, apply, renew, unsubscribe.
#include "cameras/onvif_event_thread.h"

#include "cameras/camera_onvif.h"
#include "cameras/onvif_events.h"
#include "objects/setting_set.h"
#include "onvif/onvif_request.h"
#include "tools/time.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <exception>

using dvr::US;
using dvr::UString;

namespace {

// Ends an exchange once the time (s of dvrTime::now) has passed the deadline.
class OnvifTimerAborter : public dvrAbortChecker {
public:
    explicit OnvifTimerAborter(std::int64_t deadline) : m_deadline(deadline) {}
    bool checkForAbort() override { return dvrTime::now().toMilliSeconds() / 1000 > m_deadline; }

private:
    std::int64_t m_deadline;
};

std::int64_t onvifNowSeconds()
{
    return dvrTime::now().toMilliSeconds() / 1000;
}

} // namespace

dvrONVIFEventThread::dvrONVIFEventThread(dvrCamera_onvif* camera) : m_camera(camera)
{
}

dvrONVIFEventThread::~dvrONVIFEventThread()
{
    stopAndWait();
}

void dvrONVIFEventThread::start()
{
    if (m_thread.joinable())
        return;
    m_running = true;
    if (!m_thread.start([this] { run(); })) {
        m_running = false;
        wxLogError("[ONVIF] The camera's event thread could not be started.");
    }
}

void dvrONVIFEventThread::stopAndWait()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool dvrONVIFEventThread::subscribe()
{
    onvifRequest request(onvifRequest::CREATE_PULL_POINT_SUBSCRIPTION);
    m_camera->sign(request);
    if (!m_camera->postTo(request, "onvif_events", this))
        return false;
    onvifResponse const& reply = request.getResponse();
    UString const reference = US("Body/CreatePullPointSubscriptionResponse/SubscriptionReference/");
    UString const announced = reply.getStringValue(reference + US("Address"));
    std::optional<UString> const address = onvif::rebuildOnBase(announced, m_camera->getURL(US("onvif"), true));
    if (!address) {
        if (!announced.empty())
            wxLogDebug("[ONVIF] Refused the subscription address the camera gave.");
        return false;
    }
    m_address = *address;
    m_subscriptionId = reply.getStringValue(reference + US("ReferenceParameters/SubscriptionId"));
    return true;
}

bool dvrONVIFEventThread::unsubscribe(dvrAbortChecker* checker)
{
    if (m_address.empty())
        return true;
    onvifRequest request(onvifRequest::UNSUBSCRIBE);
    request.setPullpointUnsubscribeAddress(m_address);
    request.setSubscriptionId(m_subscriptionId);
    m_camera->signNoHeaders(request);
    m_camera->postToAddress(request, m_address, checker);
    m_address.clear();
    return true;
}

void dvrONVIFEventThread::run()
{
    try {
        dvrSettingSet& s = *m_camera->getSettingSet();
        if (!subscribe()) {
            s.setS(US("onvif_event_status"), UString::fromWX(wxGetTranslation("No event service address")));
        } else {
            pullLoop();
            OnvifTimerAborter limit(onvifNowSeconds() + 5);
            unsubscribe(&limit);
        }
    } catch (std::exception const& error) {
        wxLogError("[ONVIF] The event thread of %s ended: %s", m_camera->getName().getWX(), error.what());
    }
    m_running = false;
}

void dvrONVIFEventThread::pullLoop()
{
    dvrSettingSet& s = *m_camera->getSettingSet();
    std::int64_t lineDeadline = 0;
    while (!m_stop) {
        s.setS(US("onvif_event_status"), UString::fromWX(wxGetTranslation("Ok")));
        onvifRequest pull(onvifRequest::PULL_MESSAGES);
        pull.setParameter(US("ADDRESS"), m_address);
        pull.setParameter(US("TIMEOUT"), US("PT30S"));
        pull.setParameter(US("MESSAGELIMIT"), US("1"));
        pull.setSubscriptionId(m_subscriptionId);
        m_camera->signNoHeaders(pull);
        if (!m_camera->postToAddress(pull, m_address, this)) {
            s.setS(US("onvif_event_status"), UString());
            return;
        }
        if (lineDeadline != 0 && onvifNowSeconds() > lineDeadline) {
            s.setB(US("onvif_linedetector_detected"), 0);
            lineDeadline = 0;
        }
        if (onvif::messageCount(pull.getResponse()) > 0)
            apply(pull.getResponse(), lineDeadline);

        onvifRequest renew(onvifRequest::RENEW);
        renew.setPullpointRenewAddress(m_address);
        renew.setParameter(US("TERMINATIONTIME"), US("PT60S"));
        renew.setSubscriptionId(m_subscriptionId);
        m_camera->signNoHeaders(renew);
        m_camera->postToAddress(renew, m_address, this);
    }
}

void dvrONVIFEventThread::apply(onvifResponse const& reply, std::int64_t& lineDeadline)
{
    using Kind = onvif::NotificationEffect::Kind;
    onvif::NotificationEffect const effect = onvif::evaluateNotification(reply, m_camera->numDIOInputs());
    dvrSettingSet& s = *m_camera->getSettingSet();
    switch (effect.kind) {
    case Kind::None:
        break;
    case Kind::Input:
        m_camera->setInputState(effect.input, effect.active);
        break;
    case Kind::CellMotion:
        s.setB(US("onvif_cellmotiondetector_detected"), effect.active ? 1 : 0);
        break;
    case Kind::Field:
        s.setB(US("onvif_fielddetector_detected"), effect.active ? 1 : 0);
        break;
    case Kind::LineCrossed:
        s.setB(US("onvif_linedetector_detected"), 1);
        lineDeadline = onvifNowSeconds();
        break;
    case Kind::Tamper:
        s.setB(US("onvif_tamperdetector_detected"), effect.active ? 1 : 0);
        break;
    }
}
