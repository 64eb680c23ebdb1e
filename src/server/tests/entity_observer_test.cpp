// Tests of the entity observer on a loopback connection: the first reply is the subtree, later replies
// the changes (added and removed entities in order, then each changed property once, with its latest
// value), a run with nothing to tell sends nothing, and a path that names nothing is never made.
#include "server/entity_observer.h"
#include "server/tests/repeat_checks.h"
#include "server/tests/request_fixture.h"

#include "objects/entity_manager.h"
#include "objects/entity_path.h"
#include "runtime/mutex.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>

using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::Response;

namespace entity_observer_test {

dvrEntityPath path(char const* text)
{
    return dvrEntityPath(dvr::UString::fromUTF8(text));
}

// The process's entity tree, a fresh one for the test; changes are made as the system.
struct EntityFixture : RequestFixture {
    EntityFixture()
    {
        dvrMutexLocker const lock(g_entityManagerMutex);
        m_previous = g_entityManager;
        g_entityManager = manager.get();
    }
    ~EntityFixture()
    {
        server.deinit();
        dvrMutexLocker const lock(g_entityManagerMutex);
        g_entityManager = m_previous;
    }

    std::unique_ptr<dvrEntityManager> manager = std::make_unique<dvrEntityManager>();

private:
    dvrEntityManager* m_previous = nullptr;
};

TEST_FIXTURE(EntityFixture, TheSubtreeComesFirstThenTheChangesInTheirOrder)
{
    manager->add(path("analytics_responses/r"), true);
    manager->setValue(path("analytics_responses/r/areaId"), dvr::US("a"));
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    // A long interval: the changes below are all made before the second run.
    client.request(4, 400, "observeentity analytics_responses");
    std::string const first = servertest::nextPayload(client, 4);
    CHECK(first.find("+analytics_responses/r\n") != std::string::npos);
    CHECK(first.find("=analytics_responses/r/areaId=a\n") != std::string::npos);
    CHECK(first.size() >= 2 && first.compare(first.size() - 2, 2, std::string("\n\0", 2)) == 0);

    manager->setValue(path("analytics_responses/r/areaId"), dvr::US("b"));
    manager->add(path("analytics_responses/s"), true);
    manager->setValue(path("analytics_responses/r/areaId"), dvr::US("c d"));
    manager->remove(path("analytics_responses/s"), true);
    std::string const changes = servertest::nextPayload(client, 4);
    std::size_t const added = changes.find("+analytics_responses/s\n");
    std::size_t const removed = changes.find("-analytics_responses/s\n");
    std::size_t const property = changes.find("=analytics_responses/r/areaId=c%20d\n");
    CHECK(added != std::string::npos && removed != std::string::npos && property != std::string::npos);
    CHECK(added < removed && removed < property);
    CHECK(changes.find("areaId=b") == std::string::npos);
    CHECK(changes.back() == '\0');

    // Nothing changed: nothing is sent, so the echo's answer comes next.
    client.request(5, -1, "echo quiet");
    CHECK_EQUAL("quiet", servertest::nextPayload(client, 5));
    std::optional<Response> const after = client.readResponse(std::chrono::milliseconds(600));
    CHECK(!after.has_value());
}

TEST_FIXTURE(EntityFixture, APathThatNamesNothingIsNeitherAnsweredNorMade)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    client.request(4, 20, "observeentity sessions/77");
    client.request(5, -1, "echo after");
    CHECK_EQUAL("after", servertest::nextPayload(client, 5));
    manager->add(path("sessions/78"), true);
    client.request(6, -1, "echo later");
    CHECK_EQUAL("later", servertest::nextPayload(client, 6));
    dvrReadOnlyMutexLocker const lock(g_entityManagerMutex);
    dvrSharedObject<dvrEntity> holder;
    CHECK(manager->findChild(path("sessions/77"), holder) == nullptr);
}

} // namespace
