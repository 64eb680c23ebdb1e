// The proxy of a remote recorder's counter.
#include "link/counter_client.h"

#include "database/db_sql.h"
#include "database/record_source_database.h"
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

// The name given here is the same string that the constructor sets as the setting set's type and
// that getType returns; the three must stay equal.
dvrObject::Registrar<dvrCounter_client> const s_proxyRegistrar(dvr::US("internalcounter_client"));

// Sets the calling thread's s_redirect for its scope and puts the previous value back.
class RedirectScope {
public:
    // Saving the old value rather than assuming true lets scopes nest: an inner scope opened while
    // forwarding is off leaves it off when it ends.
    explicit RedirectScope(bool redirect) : m_previous(*dvrCounter_client::s_redirect)
    {
        *dvrCounter_client::s_redirect = redirect;
    }
    ~RedirectScope() { *dvrCounter_client::s_redirect = m_previous; }
    // A copy would write the saved value back a second time, possibly after another scope had
    // changed it.
    RedirectScope(RedirectScope const&) = delete;
    RedirectScope& operator=(RedirectScope const&) = delete;

private:
    bool const m_previous;
};

} // namespace

// The flag is per thread, so while the receiving thread applies mirrored values, a change made on
// another thread is still forwarded.
dvr::TLS<bool> dvrCounter_client::s_redirect(true);

dvrCounter_client::dvrCounter_client()
{
    dvrSettingSet& settings = *getSettingSet();
    settings.setType(dvr::US("internalcounter_client"));
    settings.addHidden(dvr::US("original"), DVR_VALUE_STRING);
    settings.setSn(dvr::US("original"), dvr::US("none"));
}

dvrCounter_client::~dvrCounter_client()
{
    // The slot goes first, waiting for a running call, so no state change can enter
    // onNetworkStateChanged while the rest is torn down.
    stateSlot.disconnectAll(dvr::WaitMode::Wait);
    // Tell the response handler now, while this is still a proxy; it drops later answers.
    notify(DVR_NOTIFY_DESTROYED);
    m_link.bind(nullptr, dvrSharedObject<dvrResponseHandler>());
}

// The suffix keeps equal short ids of different links apart: id "7" on a link named "north"
// becomes "7_north", while a UUID is used as it is. "original" is stored before setDevice, because
// binding starts the observe request, which needs the remote id.
dvrSharedObject<dvrCounter_client> dvrCounter_client::makeProxy(dvrDevice_client& link, dvr::UString const& remoteId)
{
    if (!dvrRemoteProxyLink::isAcceptableRemoteId(remoteId))
        return dvrSharedObject<dvrCounter_client>();
    dvrSharedObject<dvrCounter_client> proxy(new dvrCounter_client);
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

dvr::UString dvrCounter_client::getType() const
{
    return dvr::US("internalcounter_client");
}

void dvrCounter_client::setDevice(dvrDevice_client* link)
{
    m_link.bind(link, dvrSharedObject<dvrResponseHandler>(
                          new dvrResponseHandlerAdapter<dvrCounter_client>(this, &dvrCounter_client::onAnswer)));
    // Comes after the bind, as without a link this does nothing. The proxy is its own receiver, so
    // the request stays when other receivers leave.
    setReceivingSettings(true, this);
    if (link != nullptr)
        link->connectionStateChanged.connect(stateSlot);
}

dvrDevice_client* dvrCounter_client::getDevice()
{
    return m_link.device();
}

void dvrCounter_client::setReceivingSettings(bool on, void* receiver)
{
    m_link.setReceivingSettings(on, receiver);
}

void dvrCounter_client::onNetworkStateChanged(dvrConnection::State state)
{
    m_link.onNetworkStateChanged(state, this);
}

void dvrCounter_client::receiveSettings(unsigned char const* data, unsigned length, unsigned)
{
    dvrSettingSet& settings = *getSettingSet();
    dvr::doReceiveSettings(data, length, [&settings](dvr::UString const& name, dvr::UString const& type,
                                                     dvr::UString const& value) {
        // Returning leaves only the callback for this setting; the others of the same answer are
        // still applied.
        if (name == dvr::US("original"))
            return;
        if (!dvrRemoteProxyLink::mayTakeFromPeer(settings, name, true))
            return;
        // The setters below reach handleCommand on this thread. Without the scope, a value just
        // received would be sent back to the recorder it came from.
        RedirectScope const notForwarded(false);
        if (type == dvr::US("int")) {
            // "12" is stored as 12; for "12abc" there is no number and the old value stays.
            if (boost::optional<int> const number = dvr::tryFromString<int>(value))
                settings.setI(name, *number);
        } else if (type == dvr::US("string")) {
            settings.setS(name, value);
        }
    });
}

void dvrCounter_client::increment(int)
{
}

void dvrCounter_client::clearCount()
{
    // With remote id 7 this leads handleCommand to send "console set internalcounter 7
    // clearcountbutton int 1". On a thread where s_redirect is off, nothing is sent.
    getSettingSet()->setI(dvr::US("clearcountbutton"), 1);
}

std::vector<dvrCounter::ReportData> dvrCounter_client::getReport(long from, long to) const
{
    dvrRecordSource source;
    {
        // The lock covers only the lookup and the copy of the source; the slower database read
        // then runs without holding up other users of the link.
        std::lock_guard<std::recursive_mutex> const lock(m_link.mutex());
        dvrDevice_client* const device = m_link.device();
        if (device == nullptr)
            return {};
        source = device->getRecordSource();
    }
    // A local source would read this recorder's own index under the proxy's name.
    if (source.isLocal())
        return {};
    return doGetReport(dvr::createRecordSourceDB(source, nullptr), from, to);
}

// Parameters 2, 3 and 4 are the setting's name, type and value. A line break in one of them would
// end the line early and start another command, so the whole change is left unsent rather than cut
// short.
void dvrCounter_client::handleCommand(dvrCommand const& command)
{
    if (!*s_redirect)
        return;
    dvr::UString const& name = command.param[2];
    dvr::UString const& type = command.param[3];
    dvr::UString const& value = command.param[4];
    dvr::UString original;
    // One protocol line, or nothing.
    if (!m_link.remoteId(original) || dvr::hasNewline(name) || dvr::hasNewline(type) || dvr::hasNewline(value))
        return;
    // The device is looked up and used under one lock, since the proxy does not own it.
    std::lock_guard<std::recursive_mutex> const lock(m_link.mutex());
    if (dvrDevice_client* const device = m_link.device())
        device->sendMessage(dvr::UString::format(dvr::US("console set internalcounter %s %s %s %s"), original, name,
                                                 type, value));
}
