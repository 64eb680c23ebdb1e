// The proxy of a remote recorder's button.
#include "link/internal_button_client.h"

#include "devices/device_services.h"
#include "link/received_settings.h"
#include "objects/object_type_registry.h"
#include "objects/response_handler.h"
#include "objects/setting_set.h"
#include "text/message_text.h"
#include "tools/command.h"
#include "tools/string_conversion.h"

#include <string>

namespace {

dvrObject::Registrar<dvrInternalButton_client> const s_proxyRegistrar(dvr::US("internalbutton_client"));

// Sets the calling thread's s_redirect for its scope and puts the previous value back.
class RedirectScope {
public:
    explicit RedirectScope(bool redirect) : m_previous(*dvrInternalButton_client::s_redirect)
    {
        *dvrInternalButton_client::s_redirect = redirect;
    }
    ~RedirectScope() { *dvrInternalButton_client::s_redirect = m_previous; }
    RedirectScope(RedirectScope const&) = delete;
    RedirectScope& operator=(RedirectScope const&) = delete;

private:
    bool const m_previous;
};

} // namespace

dvr::TLS<bool> dvrInternalButton_client::s_redirect(true);

dvrInternalButton_client::dvrInternalButton_client()
{
    dvrSettingSet& settings = *getSettingSet();
    settings.setType(dvr::US("internalbutton_client"));
    settings.addHidden(dvr::US("original"), DVR_VALUE_STRING);
    settings.setSn(dvr::US("original"), dvr::US("none"));
    settings.setI(dvr::US("presscounter"), -1);
}

dvrInternalButton_client::~dvrInternalButton_client()
{
    stateSlot.disconnectAll(dvr::WaitMode::Wait);
    // Tell the response handler now, while this is still a proxy; it drops later answers.
    notify(DVR_NOTIFY_DESTROYED);
    m_link.bind(nullptr, dvrSharedObject<dvrResponseHandler>());
}

dvrSharedObject<dvrInternalButton_client> dvrInternalButton_client::makeProxy(dvrDevice_client& link,
                                                                              dvr::UString const& remoteId)
{
    if (!isAcceptableRemoteId(remoteId))
        return dvrSharedObject<dvrInternalButton_client>();
    dvrSharedObject<dvrInternalButton_client> proxy(new dvrInternalButton_client);
    dvr::UString name = remoteId;
    if (!isValidUUID(remoteId)) {
        name += dvr::US("_");
        name += link.getName();
    }
    proxy->parseId(name);
    proxy->setDevicehost(link.getName());
    {
        RedirectScope const notForwarded(false);
        proxy->getSettingSet()->setSn(dvr::US("original"), remoteId);
    }
    proxy->setDevice(&link);
    return proxy;
}

dvr::UString dvrInternalButton_client::getType() const
{
    return dvr::US("internalbutton_client");
}

void dvrInternalButton_client::setDevice(dvrDevice_client* link)
{
    m_link.bind(link, dvrSharedObject<dvrResponseHandler>(new dvrResponseHandlerAdapter<dvrInternalButton_client>(
                          this, &dvrInternalButton_client::onAnswer)));
    setReceivingSettings(true, this);
    if (link != nullptr)
        link->connectionStateChanged.connect(stateSlot);
}

dvrDevice_client* dvrInternalButton_client::getDevice()
{
    return m_link.device();
}

void dvrInternalButton_client::setReceivingSettings(bool on, void* receiver)
{
    m_link.setReceivingSettings(on, receiver);
}

void dvrInternalButton_client::onNetworkStateChanged(dvrConnection::State state)
{
    m_link.onNetworkStateChanged(state, this);
}

void dvrInternalButton_client::receiveSettings(unsigned char const* data, unsigned length, unsigned)
{
    dvrSettingSet& settings = *getSettingSet();
    dvr::doReceiveSettings(data, length, [&settings](dvr::UString const& name, dvr::UString const& type,
                                                     dvr::UString const& value) {
        if (name == dvr::US("original") || name == dvr::US("press"))
            return;
        if (!dvrRemoteProxyLink::mayTakeFromPeer(settings, name, true))
            return;
        RedirectScope const notForwarded(false);
        if (type == dvr::US("int")) {
            if (boost::optional<int> const number = dvr::tryFromString<int>(value))
                settings.setI(name, *number);
        } else if (type == dvr::US("string")) {
            settings.setS(name, value);
        }
    });
}

void dvrInternalButton_client::press()
{
    std::lock_guard<std::recursive_mutex> const lock(m_link.mutex());
    dvr::UString original;
    dvrDevice_client* const device = m_link.device();
    if (device == nullptr || !m_link.remoteId(original))
        return;
    device->sendMessage(dvr::UString::format(dvr::US("console pressbutton %s"), original));
}

void dvrInternalButton_client::handleCommand(dvrCommand const& command)
{
    dvr::UString const& name = command.param[2];
    dvr::UString const& type = command.param[3];
    dvr::UString const& value = command.param[4];
    if (name == dvr::US("press") && value == dvr::US("1")) {
        press();
        return;
    }
    dvrSettingSet& settings = *getSettingSet();
    if (type == dvr::US("int"))
        settings.setIn(name, atoi(value));
    else if (type == dvr::US("string"))
        settings.setSn(name, value);

    if (!*s_redirect)
        return;
    dvr::UString original;
    // One protocol line, or nothing.
    if (!m_link.remoteId(original) || dvr::hasNewline(name) || dvr::hasNewline(type) || dvr::hasNewline(value))
        return;
    std::lock_guard<std::recursive_mutex> const lock(m_link.mutex());
    if (dvrDevice_client* const device = m_link.device())
        device->sendMessage(dvr::UString::format(dvr::US("console set internalbutton %s %s %s %s"), original, name,
                                                 type, value));
}
