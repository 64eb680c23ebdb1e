// The entity observer of the protocol: a snapshot of a subtree, then its change texts run by run.
#include "server/entity_observer.h"

#include "objects/entity.h"
#include "objects/entity_manager.h"
#include "objects/entity_path.h"
#include "objects/entity_serializer.h"
#include "objects/entity_synchronizer_output.h"
#include "runtime/login_state.h"
#include "runtime/mutex.h"
#include "server/server_thread.h"

#include <sstream>

namespace {

dvr::ServerRequestAdder const observeEntityAdder("observeentity",
                                                 [](dvrServerThread* connection, std::string const& text) {
                                                     return new dvrServerRequest_observeentity(connection, text);
                                                 });

// The rows of the subtree at the path as the calling thread's login sees them; none when the path
// names nothing or there is no tree.
std::optional<std::string> snapshotOf(dvrEntityPath const& path)
{
    dvrReadOnlyMutexLocker const lock(g_entityManagerMutex);
    dvrEntityManager* const manager = dvr::getEntityManager();
    if (manager == nullptr)
        return std::nullopt;
    dvrSharedObject<dvrEntity> holder;
    dvrEntityNode const* const node = manager->findChild(path, holder);
    if (node == nullptr)
        return std::nullopt;
    std::ostringstream rows;
    dvrRemoteEntitySerializer serializer(rows, dvr::US("+"), dvr::US("="), dvr::US("\n"), path, path);
    node->for_each(serializer);
    return rows.str();
}

} // namespace

// The request's watcher of the subtree, judging changes under the connection's login.
class dvrServerRequest_observeentity::Output : public dvrEntitySynchronizerOutput {
public:
    Output(dvrServerRequest_observeentity& owner, dvrEntityPath const& path, dvr::LoginState const& login)
        : dvrEntitySynchronizerOutput(path, path, true, login), m_owner(owner)
    {
    }
    ~Output() override { detachNotifiers(); }

    boost::optional<dvr::UString> getRemoteId() const override
    {
        dvrServerThread* const connection = m_owner.connection();
        std::optional<dvr::UString> const serial = connection != nullptr ? connection->connectionSession().clientSerial() : std::nullopt;
        return serial ? boost::optional<dvr::UString>(*serial) : boost::none;
    }
    void sendData(char const* rows, dvr::UString const& key) override { m_owner.gather(rows, key.getUTF8()); }

private:
    dvrServerRequest_observeentity& m_owner;
};

dvrServerRequest_observeentity::dvrServerRequest_observeentity(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text)
{
    dvrEntityPath const path(dvr::UString::fromLegacy(getParam(1)));
    // Looked up first: the output would make a missing entity, and a peer must not make entities by
    // observing them.
    if (!snapshotOf(path))
        return;
    // Without a connection the changes are judged under a login without a user, never the system's.
    dvr::LoginState const login = connection != nullptr ? connection->getLoginState() : dvr::LoginState();
    m_output = std::make_unique<Output>(*this, path, login);
    // Taken after the output watches the subtree, so that no change falls between the two.
    m_snapshot = snapshotOf(path).value_or(std::string());
}

dvrServerRequest_observeentity::~dvrServerRequest_observeentity()
{
    // The output stops first, waiting for a change being handed over.
    m_output.reset();
}

void dvrServerRequest_observeentity::gather(char const* rows, std::string const& key)
{
    std::lock_guard lock(m_lock);
    if (key.empty())
        m_ordered += rows;
    else
        m_keyed[key] = rows;
}

void dvrServerRequest_observeentity::process()
{
    resetReply();
    std::string text;
    if (!m_snapshot.empty()) {
        text = std::exchange(m_snapshot, std::string());
    } else {
        std::lock_guard lock(m_lock);
        text = std::exchange(m_ordered, std::string());
        for (auto const& [key, rows] : m_keyed)
            text += rows;
        m_keyed.clear();
    }
    if (text.empty()) {
        hasResponse = false;
        return;
    }
    appendReply(std::string_view(text.c_str(), text.size() + 1));
}
