// The link side of mirrored analytics objects: settings stream, forwarded changes, remote deletion.
#include "link/analytics_mirror_link.h"

#include "devices/analytics_object.h"
#include "link/device_client.h"
#include "link/received_settings.h"
#include "link/remote_proxy_link.h"
#include "objects/response_handler.h"
#include "objects/setting_set.h"
#include "text/message_text.h"
#include "tools/command.h"
#include "tools/string_conversion.h"

#include <wx/log.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Clears the calling thread's analytics redirect flag for its scope and puts it back after.
class NotForwarded {
public:
    // The old value is saved before the flag is cleared, so scopes may nest: an inner one puts
    // back false, the outermost whatever the thread had before.
    NotForwarded() : m_previous(*analytics::BaseObject::s_redirect) { *analytics::BaseObject::s_redirect = false; }
    ~NotForwarded() { *analytics::BaseObject::s_redirect = m_previous; }
    NotForwarded(NotForwarded const&) = delete;
    NotForwarded& operator=(NotForwarded const&) = delete;

private:
    bool const m_previous;
};

// The receiver of the settings responses of one mirror. Called on the link's connection thread only,
// getBuffer then dataReceived for each response, so its buffer needs no lock. It holds its mirror
// link weakly: responses after the mirror's end are dropped.
class SettingsStream final : public dvrResponseHandler {
public:
    explicit SettingsStream(std::weak_ptr<dvrAnalyticsMirrorLink> owner) : m_owner(std::move(owner)) {}

    // length is the response's length and one byte for its terminating zero.
    void* getBuffer(unsigned length, unsigned /*id*/) override
    {
        // The extra one is the terminating zero that length includes: 1048577 is still taken,
        // 1048578 is not. The result is kept for dataReceived, which sees only a null buffer and
        // could not otherwise tell why.
        m_tooLong = length > dvrAnalyticsMirrorLink::sc_responseLimit + 1;
        if (m_tooLong)
            return nullptr;
        // At least one byte, since data() of an empty vector may be null and null stands for a
        // refused response here.
        m_buffer.resize(std::max(1u, length));
        return m_buffer.data();
    }

    void dataReceived(void* data, unsigned length, unsigned /*id*/) override
    {
        if (data == nullptr) {
            if (m_tooLong)
                wxLogWarning("A settings response of an analytics mirror was dropped: %u bytes is above the %u "
                             "taken.",
                             length, dvrAnalyticsMirrorLink::sc_responseLimit);
            return;
        }
        // The locked pointer keeps the link side alive until the response is applied, even if the
        // mirror lets go of it meanwhile.
        if (std::shared_ptr<dvrAnalyticsMirrorLink> const owner = m_owner.lock())
            owner->receiveSettings(static_cast<unsigned char const*>(data), length);
    }

private:
    std::weak_ptr<dvrAnalyticsMirrorLink> const m_owner;
    std::vector<unsigned char> m_buffer;
    bool m_tooLong = false;
};

// Console commands travel as lines, so a break inside a part would split one command into two. All
// five parts are looked at, including param[1], which forwardSet replaces by the original's name.
bool holdsLineBreak(dvrCommand const& command)
{
    for (int part = 0; part < 5; ++part)
        if (dvr::hasNewline(command.param[part]))
            return true;
    return false;
}

} // namespace

void dvrAnalyticsMirrorLink::bind(dvrDevice_client& link, dvrSharedObject<analytics::BaseObject> const& mirror,
                                  dvr::UString const& original)
{
    if (!mirror)
        return;
    auto const side = std::make_shared<dvrAnalyticsMirrorLink>(link, mirror, original);
    {
        // The constructor has already registered with the link, whose destruction may be reported
        // from another thread; the lock keeps m_link unchanged until the request is made and its
        // id stored.
        std::lock_guard<std::recursive_mutex> const lock(side->m_mutex);
        // Needs a finished shared_ptr, which is why this is done here and not in the constructor.
        // The handler's reference must stay weak: side owns the handler, and two strong references
        // would keep both alive for good.
        side->m_handler = dvrSharedObject<dvrResponseHandler>(new SettingsStream(side));
        side->m_requestId = side->makeRequest();
    }
    // From here on the mirror keeps side alive. Without this, side would end with this function
    // and its destructor would delete the request just made.
    mirror->setRemoteLink(side);
}

dvrAnalyticsMirrorLink::dvrAnalyticsMirrorLink(dvrDevice_client& link,
                                               dvrSharedObject<analytics::BaseObject> const& mirror,
                                               dvr::UString original)
    : m_mirror(mirror), m_original(std::move(original)), m_link(&link)
{
    // Lets receiveNotify clear m_link, a plain pointer, before it can dangle.
    link.addObserver(this, DVR_NOTIFY_DESTROYED);
}

dvrAnalyticsMirrorLink::~dvrAnalyticsMirrorLink()
{
    // Done before the members go, so that the link's destruction is not reported to a
    // half-destroyed object.
    detachNotifiers();
    std::lock_guard<std::recursive_mutex> const lock(m_mutex);
    if (m_link != nullptr && m_requestId != 0)
        m_link->deleteRequests(m_requestId);
}

std::uint32_t dvrAnalyticsMirrorLink::makeRequest()
{
    // Callers hold m_mutex, as m_link and m_handler are read here. The name goes into the request
    // line as it is, so an unacceptable one gives no request at all.
    if (m_link == nullptr || !dvrRemoteProxyLink::isAcceptableRemoteId(m_original))
        return 0;
    return m_link->processRequest(m_handler, dvr::UString::format(dvr::US("observesettings %s"), m_original), 0, true);
}

void dvrAnalyticsMirrorLink::forwardSet(dvrCommand const& command)
{
    if (holdsLineBreak(command) || !dvrRemoteProxyLink::isAcceptableRemoteId(m_original))
        return;
    std::lock_guard<std::recursive_mutex> const lock(m_mutex);
    // The mirror's own name in param[1] gives way to the remote one: a change of setting "level"
    // to 5 ends as "<original> level int 5".
    if (m_link != nullptr)
        m_link->sendMessage(dvr::UString::format(dvr::US("console set %s %s %s %s %s"), command.param[0], m_original,
                                                 command.param[2], command.param[3], command.param[4]));
}

void dvrAnalyticsMirrorLink::renewSettings()
{
    std::lock_guard<std::recursive_mutex> const lock(m_mutex);
    // The new request first: while the link takes none, the standing one stays for the next login.
    std::uint32_t const renewed = makeRequest();
    if (renewed == 0)
        return;
    // m_link needs no check: makeRequest gives a nonzero id only when there is a link, and m_mutex
    // has been held since.
    if (m_requestId != 0)
        m_link->deleteRequests(m_requestId);
    m_requestId = renewed;
}

void dvrAnalyticsMirrorLink::deleteRemote()
{
    if (!dvrRemoteProxyLink::isAcceptableRemoteId(m_original))
        return;
    std::lock_guard<std::recursive_mutex> const lock(m_mutex);
    if (m_link != nullptr)
        m_link->sendMessage(dvr::UString::format(dvr::US("console del %s"), m_original));
}

void dvrAnalyticsMirrorLink::receiveSettings(unsigned char const* data, std::uint32_t length)
{
    // The strong reference keeps the mirror alive while its settings change. m_mutex is not
    // needed, because m_mirror is constant.
    if (dvrSharedObject<analytics::BaseObject> const mirror = m_mirror.get())
        applySettings(*mirror, data, length);
}

void dvrAnalyticsMirrorLink::applySettings(analytics::BaseObject& mirror, unsigned char const* data,
                                           std::uint32_t length)
{
    dvrSettingSet& settings = *mirror.getSettingSet();
    bool const whole = dvr::doReceiveSettings(
        data, length, [&settings](dvr::UString const& name, dvr::UString const& type, dvr::UString const& value) {
            // The two words are matched anywhere in the name, so a setting called "original_size"
            // would be passed over as well.
            std::string const& text = name.getUTF8();
            // The remote camera and the remote identity mean nothing here.
            if (text.find("analytic_camera") != std::string::npos || text.find("original") != std::string::npos)
                return;
            if (!dvrRemoteProxyLink::mayTakeFromPeer(settings, name))
                return;
            // Lives for one record only, so the thread's flag is back to its former value before
            // the next record is read.
            NotForwarded const notForwarded;
            if (type == dvr::US("int"))
                settings.setI(name, dvr::tryFromString<int>(value).value_or(0));
            else if (type == dvr::US("string"))
                settings.setS(name, value);
        });
    if (!whole)
        wxLogWarning("Syntax error in observesettings response");
}

std::uint32_t dvrAnalyticsMirrorLink::requestId() const
{
    // Renewal and the link's destruction change the id on other threads.
    std::lock_guard<std::recursive_mutex> const lock(m_mutex);
    return m_requestId;
}

dvrSharedObject<dvrResponseHandler> dvrAnalyticsMirrorLink::responseHandler() const
{
    std::lock_guard<std::recursive_mutex> const lock(m_mutex);
    return m_handler;
}

void dvrAnalyticsMirrorLink::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_DESTROYED)
        return;
    {
        std::lock_guard<std::recursive_mutex> const lock(m_mutex);
        // The notifier arrives as a base pointer, so m_link is converted to the same base before
        // the two are compared.
        if (notifier != static_cast<dvrNotifier*>(m_link))
            return;
        // The request goes with the link, so it is not deleted here; a null m_link also makes the
        // destructor and the forwarding methods leave the link alone.
        m_link = nullptr;
        m_requestId = 0;
    }
    // Runs after the lock is released, so that the mirror's code is not entered with m_mutex held.
    if (dvrSharedObject<analytics::BaseObject> const mirror = m_mirror.get())
        mirror->setClientDevice(nullptr);
}
