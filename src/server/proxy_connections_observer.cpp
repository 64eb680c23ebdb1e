// The forwarded connections of the protocol server: one per link of this recorder to another recorder,
// with the client's key granted on the remote recorder and the connection's state reported run by run.
#include "server/proxy_connections_observer.h"

#include "link/device_client.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "runtime/observer.h"
#include "runtime/weak_shared_object.h"
#include "server/device_server.h"
#include "server/server_lists.h"
#include "server/server_thread.h"
#include "tools/serializable_parameters.h"
#include "users/directory.h"
#include "users/group.h"
#include "users/user.h"

#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

using dvr::US;

namespace {

dvr::ServerRequestAdder const s_observeProxyConnectionsAdder("observeproxyconnections", [](dvrServerThread* connection,
                                                                    std::string const& text) {
    return new dvrServerRequest_observeProxyConnections(connection, text);
});

constexpr std::size_t proxyRequestNameLength = sizeof("observeproxyconnections") - 1;

// Whether a setting of a settings set is one a peer may be told: saved, an integer or a text, and no
// secret of any kind.
bool isReportableSetting(dvrSettingSet const& settings, unsigned index, dvrSetting const& setting)
{
    if ((settings.getFlags(index) & DVR_SETTING_NOSAVE) != 0)
        return false;
    if (setting.value_type != DVR_VALUE_INT && setting.value_type != DVR_VALUE_STRING)
        return false;
    return !dvr::isSecretSetting(settings, setting.name());
}

dvr::UString settingValueText(dvrSetting const& setting)
{
    if (setting.value_type == DVR_VALUE_INT)
        return dvr::UString::fromUTF8(std::to_string(setting.getI()));
    return setting.getS();
}

} // namespace

// One link of this recorder as a connection the client may open itself. Owned by the request; it
// observes the link's settings, the link itself, the server device's settings and the settings of the
// logged-in user and the user's group, and marks itself for a refresh at the next run when one of them
// says something that may change its state.
class dvrServerRequest_observeProxyConnections::ForwardedConnection : public dvrObserver {
public:
    enum class State { Forbidden = 0, Offline = 1, Authorizing = 2, Ready = 3, Gone = 4 };

    // A "manageauthkeys" request on its way: its id on the link and the permission changes it carries.
    struct PermissionRequest {
        std::uint32_t id = 0;
        dvr::SerializableParameters permissions;
    };

    // The receiver of the remote recorder's replies to the connection's "manageauthkeys" requests. Its
    // lock is the connection's sending lock: a reply waits while a request is being sent and
    // recorded as pending, so the reply always finds it. Called on the link's client thread.
    class AuthKeysResponseHandler : public dvrResponseHandler {
    public:
        explicit AuthKeysResponseHandler(ForwardedConnection* connection) : m_connection(connection) {}

        void* getBuffer(unsigned length, unsigned) override
        {
            m_buffer.resize(std::max<std::size_t>(length, 1));
            return m_buffer.data();
        }
        void dataReceived(void* data, unsigned length, unsigned id) override
        {
            std::lock_guard guard(lock);
            if (length == 0 || data == nullptr || m_connection == nullptr)
                return;
            auto const* const text = static_cast<char const*>(data);
            m_connection->receiveReply(std::string(text, strnlen(text, length)), id);
        }
        // Replies arriving later are dropped.
        void forget()
        {
            std::lock_guard guard(lock);
            m_connection = nullptr;
        }

        std::mutex lock;

    private:
        std::vector<char> m_buffer;           // client thread only
        ForwardedConnection* m_connection;    // guarded by lock; not owned
    };

    ForwardedConnection(dvrServerRequest_observeProxyConnections& owner, dvrSharedObject<dvrDevice_client> const& client)
        : m_owner(owner), m_id(boost::uuids::to_string(dvrObject::generateUUID())),
          m_handler(new AuthKeysResponseHandler(this)), m_client(client),
          m_clientSettings(client->getSettingSet()), m_serverSettings(owner.serverSettings())
    {
        m_clientSettings->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
        client->addObserver(this, DVR_NOTIFY_DESTROYED);
        if (m_serverSettings != nullptr)
            m_serverSettings->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
        refreshState();
    }

    ~ForwardedConnection() override
    {
        detachNotifiers();
        m_handler->forget();
        std::optional<PermissionRequest> pending;
        {
            std::lock_guard guard(m_lock);
            pending = m_pending;
        }
        if (dvrSharedObject<dvrDevice_client> const client = m_client.get()) {
            if (pending)
                client->deleteRequests(pending->id);
            if (std::optional<Outgoing> const remove = prepareKeyAuthRequest(false))
                send(*remove, *client);
        }
    }

    ForwardedConnection(ForwardedConnection const&) = delete;
    ForwardedConnection& operator=(ForwardedConnection const&) = delete;

    // Works out the state again and sends the "manageauthkeys" request it calls for. Request runs only.
    void refreshState();

    // Whether something asked for a refresh since the last call.
    bool takeRefreshWanted() { return m_refreshWanted.exchange(false); }

    dvrSharedObject<dvrDevice_client> client() const { return m_client.get(); }

    // The connection's element of a report.
    std::string report()
    {
        dvr::SerializableParameters element;
        element[US("id")] = dvr::UString::fromUTF8(m_id);
        std::lock_guard guard(m_lock);
        bool const connected = m_state == State::Ready && m_remoteUser.has_value();
        element[US("connected")] = connected ? US("1") : US("0");
        if (connected) {
            dvr::SerializableParameters settings;
            dvrSettingSet const& linkSettings = *m_clientSettings;
            unsigned const count = linkSettings.getCount();
            for (unsigned i = 0; i < count; ++i) {
                std::shared_ptr<dvrSetting const> const setting = linkSettings.get(i);
                if (!setting || !isReportableSetting(linkSettings, i, *setting) || setting->name() == US("username") ||
                    setting->name() == US("password"))
                    continue;
                settings[setting->name()] = settingValueText(*setting);
            }
            settings[US("username")] = dvr::UString::fromUTF8(*m_remoteUser);
            element[US("settings")] = dvr::UString::fromUTF8(settings.serialize());
        }
        return element.serialize();
    }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        if (flag == DVR_NOTIFY_DESTROYED) {
            m_refreshWanted.store(true);
            return;
        }
        if (flag != DVR_NOTIFY_SETTING_CHANGE)
            return;
        if (notifier == m_clientSettings || notifier == m_serverSettings) {
            auto const* const change = dynamic_cast<dvrChangedSetting const*>(data);
            if (change != nullptr && (change->getName() == US("connectionstatus") ||
                                      change->getName() == US("allowconnectionforwarding")))
                m_refreshWanted.store(true);
            return;
        }
        // The settings of the logged-in user or of the user's group: the rights to copy may have changed.
        m_refreshWanted.store(true);
    }

private:
    // A "manageauthkeys" request to send: its parameter string and the permission changes in it.
    struct Outgoing {
        dvr::SerializableParameters parameters;
        dvr::SerializableParameters permissions;
    };

    // Changes the state and records the change for the next report; leaving for Forbidden, Offline or
    // Gone forgets the pending request, the remote user and the rights granted there. m_lock held.
    void setState(State state)
    {
        if (state == m_state)
            return;
        m_state = state;
        m_owner.markChanged(this);
        if (state == State::Forbidden || state == State::Offline || state == State::Gone) {
            m_pending.reset();
            m_remoteUser.reset();
            m_granted.clear();
        }
    }

    // Follows the settings of the user (and the user's group) whose rights are copied.
    void followUser(dvrSharedObject<dvrUser> const& user);

    // The request the situation calls for: for active, "add" of the client's key or "modify" of the
    // remote user's rights, built from the rights of the user logged in on the request's connection
    // (none without a login); otherwise "remove" of the remote user when there is one. m_lock not held.
    std::optional<Outgoing> prepareKeyAuthRequest(bool active);
    // Sends the request over the link; the pending request, or none when the link took none.
    std::optional<PermissionRequest> send(Outgoing const& outgoing, dvrDevice_client& client);

    // A reply of the remote recorder to request id; the sending lock is held.
    void receiveReply(std::string const& text, std::uint32_t id);

    dvrServerRequest_observeProxyConnections& m_owner;
    std::string const m_id;
    dvrSharedObject<AuthKeysResponseHandler> const m_handler;
    dvrWeakSharedObject<dvrDevice_client> const m_client;
    dvrSettingSet* const m_clientSettings;          // lives as long as the client device
    dvrSettingSet* const m_serverSettings;          // the server device outlives its connections
    std::atomic<bool> m_refreshWanted{false};

    std::mutex m_lock; // guards the four below
    State m_state = State::Offline;
    std::optional<PermissionRequest> m_pending;
    std::optional<std::string> m_remoteUser;
    dvr::SerializableParameters m_granted;
    // Request runs only (and the destructor): the user whose rights are copied, and the user's group.
    dvrWeakSharedObject<dvrUser> m_lastUser;
    std::weak_ptr<dvrGroup> m_lastGroup;
};

using ForwardedConnection = dvrServerRequest_observeProxyConnections::ForwardedConnection;

void ForwardedConnection::refreshState()
{
    dvrSettingSet const* const server = m_serverSettings;
    bool const allowed = server != nullptr && server->getB(US("allowconnectionforwarding"));
    dvrSharedObject<dvrDevice_client> const client = m_client.get();
    bool const connected = client && client->getConnectionState() == dvrConnection::State::Connected;
    bool const keyLogins = client && client->supportsFeature("keyauth");

    std::lock_guard sending(m_handler->lock);
    std::optional<Outgoing> outgoing;
    bool grant = false;
    {
        std::unique_lock guard(m_lock);
        if (m_state == State::Forbidden) {
            if (!allowed)
                return;
            setState(State::Offline);
        } else if (!allowed) {
            // The remote user goes with the forwarding: the "remove" is built before it is forgotten.
            guard.unlock();
            outgoing = prepareKeyAuthRequest(false);
            guard.lock();
            setState(State::Forbidden);
        }
        if (!outgoing && m_state != State::Forbidden) {
            if (!client) {
                setState(State::Gone);
                return;
            }
            if (!connected) {
                setState(State::Offline);
                return;
            }
            if (!keyLogins || m_owner.m_publicKey.empty()) {
                setState(State::Ready);
                return;
            }
            grant = true;
        }
    }
    if (grant)
        outgoing = prepareKeyAuthRequest(true);
    std::optional<PermissionRequest> sent;
    if (outgoing && client)
        sent = send(*outgoing, *client);
    if (grant) {
        std::lock_guard guard(m_lock);
        m_pending = std::move(sent);
        if (m_pending && m_state == State::Offline)
            setState(State::Authorizing);
    }
}

void ForwardedConnection::followUser(dvrSharedObject<dvrUser> const& user)
{
    dvrSharedObject<dvrUser> const previous = m_lastUser.get();
    std::shared_ptr<dvrGroup> const previousGroup = m_lastGroup.lock();
    std::shared_ptr<dvrGroup> const group = user ? user->getGroup() : nullptr;
    if (previous == user && previousGroup == group)
        return;
    if (previous)
        previous->getSettingSet()->removeObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    if (previousGroup)
        previousGroup->getSettingSet()->removeObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    if (user)
        user->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    if (group)
        group->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    m_lastUser = user;
    m_lastGroup = group;
}

std::optional<ForwardedConnection::Outgoing> ForwardedConnection::prepareKeyAuthRequest(bool active)
{
    dvrServerThread* const connection = m_owner.connection();
    dvrSharedObject<dvrUser> const user = active && connection != nullptr ? connection->getUser() : dvrSharedObject<dvrUser>();
    followUser(user);

    Outgoing outgoing;
    std::lock_guard guard(m_lock);
    if (active && user) {
        // Only what the remote recorder does not hold yet: a right granted with another value is
        // forgotten as the new value goes out.
        auto change = [&](dvr::UString const& key, dvr::UString const& value) {
            auto const granted = m_granted.find(key);
            if (granted != m_granted.end()) {
                if (granted->second.size() == 1 && granted->second.front() == value)
                    return;
                m_granted.erase(granted);
            }
            outgoing.permissions[key] = value;
        };
        if (user->isAdmin())
            change(US("admin"), US("1"));
        if (std::shared_ptr<dvrGroup> const group = user->getGroup()) {
            dvrSettingSet const& rights = *group->getSettingSet();
            unsigned const count = rights.getCount();
            for (unsigned i = 0; i < count; ++i) {
                std::shared_ptr<dvrSetting const> const setting = rights.get(i);
                if (setting && isReportableSetting(rights, i, *setting))
                    change(setting->name(), settingValueText(*setting));
            }
        }
        outgoing.parameters[US("permissions")] = dvr::UString::fromUTF8(outgoing.permissions.serialize());
        if (m_remoteUser) {
            outgoing.parameters[US("action")] = US("modify");
            outgoing.parameters[US("username")] = dvr::UString::fromUTF8(*m_remoteUser);
        } else {
            outgoing.parameters[US("action")] = US("add");
            outgoing.parameters[US("keys")] = dvr::UString::fromUTF8(m_owner.m_publicKey);
        }
    } else if (m_remoteUser) {
        outgoing.parameters[US("action")] = US("remove");
        outgoing.parameters[US("username")] = dvr::UString::fromUTF8(*m_remoteUser);
    }
    if (outgoing.parameters.empty())
        return std::nullopt;
    return outgoing;
}

std::optional<ForwardedConnection::PermissionRequest> ForwardedConnection::send(Outgoing const& outgoing,
                                                                              dvrDevice_client& client)
{
    std::uint32_t const id =
        client.processRequest(dvrSharedObject<dvrResponseHandler>(m_handler),
                              dvr::UString::fromUTF8("manageauthkeys " + outgoing.parameters.serialize()), -1, true);
    if (id == 0)
        return std::nullopt;
    return PermissionRequest{id, outgoing.permissions};
}

void ForwardedConnection::receiveReply(std::string const& text, std::uint32_t id)
{
    std::lock_guard guard(m_lock);
    bool success = false;
    if (!m_remoteUser) {
        dvr::SerializableParameters reply;
        if (reply.deserialize(text)) {
            boost::optional<dvr::UString const&> const result = reply.try_find_single_value(US("result"));
            boost::optional<dvr::UString const&> const user = reply.try_find_single_value(US("username"));
            if (result && *result == US("success") && user) {
                m_remoteUser = user->getUTF8();
                success = true;
            }
        }
    }
    if (!m_pending || m_pending->id != id)
        return;
    if (success)
        for (auto const& [key, values] : m_pending->permissions)
            m_granted[key] = values;
    m_pending.reset();
    setState(State::Ready);
}

// ---- the request ----

dvrServerRequest_observeProxyConnections::dvrServerRequest_observeProxyConnections(dvrServerThread* connection,
                                                                                   std::string const& text)
    : dvrServerRequest(connection, text)
{
    dvr::SerializableParameters parameters;
    if (text.size() > proxyRequestNameLength && parameters.deserialize(text.substr(proxyRequestNameLength)))
        if (boost::optional<dvr::UString const&> const key = parameters.try_find_single_value(US("pubkey")))
            m_publicKey = key->getUTF8();
    adoptNewLinks();
}

dvrServerRequest_observeProxyConnections::~dvrServerRequest_observeProxyConnections()
{
    std::map<ForwardedConnection*, std::unique_ptr<ForwardedConnection>> connections;
    {
        std::lock_guard lock(m_connectionsLock);
        connections.swap(m_connections);
    }
    // Each withdraws its key on the way out.
    connections.clear();
}

dvrSettingSet* dvrServerRequest_observeProxyConnections::serverSettings() const
{
    dvrDevice_server* const server = connection() != nullptr ? connection()->getServer() : nullptr;
    return server != nullptr ? server->getSettingSet() : nullptr;
}

void dvrServerRequest_observeProxyConnections::markChanged(ForwardedConnection* connection)
{
    std::lock_guard lock(m_changedLock);
    m_changed.insert(connection);
}

void dvrServerRequest_observeProxyConnections::adoptNewLinks()
{
    std::lock_guard lock(m_connectionsLock);
    for (dvrSharedObject<dvrObject> const& device : dvr::directory().devices()) {
        dvrSharedObject<dvrDevice_client> const client = device.dynamicCast<dvrDevice_client>();
        if (!client)
            continue;
        bool known = false;
        for (auto const& entry : m_connections)
            known = known || entry.second->client() == client;
        if (known)
            continue;
        auto made = std::make_unique<ForwardedConnection>(*this, client);
        ForwardedConnection* const key = made.get();
        m_connections.emplace(key, std::move(made));
    }
}

void dvrServerRequest_observeProxyConnections::process()
{
    resetReply();
    // Client devices added since the last run; then the refreshes that notifications asked for.
    adoptNewLinks();
    {
        std::lock_guard lock(m_connectionsLock);
        for (auto const& entry : m_connections)
            if (entry.second->takeRefreshWanted())
                entry.second->refreshState();
    }
    std::set<ForwardedConnection*> changed;
    {
        std::lock_guard lock(m_changedLock);
        changed.swap(m_changed);
    }
    if (changed.empty())
        return;

    dvr::SerializableParameters reply;
    dvr::SerializableStringVector& elements = reply[US("connections")];
    std::vector<std::unique_ptr<ForwardedConnection>> gone;
    {
        std::lock_guard lock(m_connectionsLock);
        for (ForwardedConnection* const key : changed) {
            auto const found = m_connections.find(key);
            if (found == m_connections.end())
                continue;
            // Held while the element is built: the link's settings belong to it.
            dvrSharedObject<dvrDevice_client> const client = found->second->client();
            if (!client) {
                // Its link no longer exists: dropped without a report.
                gone.push_back(std::move(found->second));
                m_connections.erase(found);
                continue;
            }
            elements.push_back(dvr::UString::fromUTF8(found->second->report()));
        }
    }
    gone.clear();
    if (elements.empty())
        return;
    std::string bytes = reply.serialize();
    bytes.push_back('\0');
    appendReply(bytes);
}
