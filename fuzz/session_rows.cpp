// Fuzzes the entity rows that peers and clients send into the playback sessions of the entity tree:
// the rows are applied to a fresh tree whose group "sessions" makes playback sessions (with their
// contexts and session cameras, whose names are read as numbers), from a peer or a client, trusted or
// checked, as the first byte says; every session camera is asked for its ids; the tree is written out
// as rows, and those rows applied to another fresh tree must write out exactly the same.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "objects/core_services.h"
#include "objects/entity_manager.h"
#include "objects/entity_parser.h"
#include "objects/entity_path.h"
#include "objects/entity_serializer.h"
#include "objects/local_host.h"
#include "playback/playback_sessions.h"
#include "playback/session.h"
#include "runtime/login_state.h"
#include "runtime/service.h"

#include <boost/optional.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// A program without a core, as the entity file is read before the core exists: no rights but the
// system's, nowhere to run commands, write files or send events.
class NoCore final : public dvr::CoreServices {
public:
    void runCommand(dvrCommand const&) override {}
    void pleaseSaveSettings() override {}
    bool writeSettings(dvr::UString const&, dvr::UString const&, bool) override { return false; }
    bool hasRights(dvr::UString const&) override { return false; }
    bool hasCamRights(dvr::UString const&) override { return false; }
    dvr::TaskScheduler* taskScheduler() override { return nullptr; }
    bool pushTextEvent(std::int64_t, dvr::UString const&, dvr::UString const&, dvr::UString const&) override
    {
        return false;
    }
};

std::string rowsOf(dvrEntityManager const& manager)
{
    std::ostringstream rows;
    dvrEntitySerializer serializer(rows, "+", "=", "\n", dvrEntityPath(), dvrEntityPath());
    manager.for_each(serializer);
    return rows.str();
}

// Applies the rows to a new tree and gives the tree's rows.
std::string applied(char const* rows, std::size_t size, boost::optional<dvr::UString> const& origin,
                     dvrEntityAccess access, bool system)
{
    auto const manager = std::make_unique<dvrEntityManager>();
    dvr::EntityManagerOverride const scope(manager.get());
    bool const previous = dvr::LoginState::current().forceAdminMode;
    dvr::LoginState::current().forceAdminMode = system;
    parseEntityCmd(rows, static_cast<unsigned>(size), origin, dvrEntityPath(), dvrEntityPath(), nullptr, access);
    dvr::LoginState::current().forceAdminMode = true;
    for (auto const& [id, entity] : *manager->sessions.getElements()) {
        auto const session = entity.dynamicCast<dvrSession>();
        FUZZ_CHECK(session.isValid());
        FUZZ_CHECK(session->getContext().isValid());
        for (auto const& [cameraId, camera] : *session->cameras().getElements()) {
            // Unbound: the ids a number-name stands for; any other name stands for none.
            int const device = camera->getDeviceID();
            int const channel = camera->getChannel();
            FUZZ_CHECK((device == -1 && channel == -1) || !cameraId.getName().empty());
        }
    }
    std::string text = rowsOf(*manager);
    dvr::LoginState::current().forceAdminMode = previous;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static NoCore noCore;
    static dvr::ScopedService<dvr::CoreServices> const installed(&noCore);
    static dvr::LocalHost::ThreadOverride const host(12345);
    static dvr::PlaybackSessions sessions;
    static dvr::ScopedService<dvr::SessionMaker> const sessionsInstalled(&sessions);
    if (size == 0)
        return 0;
    std::uint8_t const mode = data[0];
    auto const* const rows = reinterpret_cast<char const*>(data + 1);
    --size;

    boost::optional<dvr::UString> origin;
    if ((mode & 1) != 0)
        origin = dvr::US("77");
    dvrEntityAccess const access = (mode & 2) != 0 ? dvrEntityAccess::checked : dvrEntityAccess::trusted;
    bool const system = (mode & 4) != 0;
    std::string const written = applied(rows, size, origin, access, system);

    std::string const again = applied(written.data(), written.size(), boost::none, dvrEntityAccess::trusted, true);
    FUZZ_CHECK(again == written);
    return 0;
}
