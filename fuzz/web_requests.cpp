// Fuzzes the web server's handling of a connection: the bytes a client sends (request heads, bodies,
// Authorization headers with Basic or Digest credentials and nonces, login cookies, any path) are
// read and answered by a connection task over an in-memory socket, behind the login gate of a server
// with one account. Every answer the server writes starts with a status line; nothing else is written.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "memory_network.h"
#include "objects/core_services.h"
#include "users/directory.h"
#include "users/passwords.h"
#include "users/user.h"
#include "users/user_manager.h"
#include "web/server/device_http_server.h"
#include "web/server/http_connection_task.h"
#include "web/server/web_server_services.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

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

class OneAccount final : public dvr::Directory {
public:
    std::shared_ptr<dvrGroupManager> groupManagerOf(dvrCore*) override { return nullptr; }
    dvrAbstractUserManager* userManager() override { return manager.get(); }
    std::vector<dvrSharedObject<dvrUser>> users() override { return manager->getUsers(); }
    std::vector<dvrSharedObject<dvrObject>> cameras() override { return {}; }
    std::vector<dvrSharedObject<dvrObject>> devices() override { return {}; }
    dvrSharedObject<dvrObject> deviceByType(dvr::UString const&) override { return {}; }
    dvrSharedObject<dvrObject> device(dvr::UString const&) override { return {}; }
    dvr::UString databasePath() override { return {}; }

    std::unique_ptr<dvrUserManager> manager = std::make_unique<dvrUserManager>(nullptr);
};

class FixedSecrets final : public dvr::WebServerServices {
public:
    bool createSettings(dvr::UString&) override { return false; }
    void watchdogAdd(void*, int, char const*) override {}
    void watchdogReport(void*) override {}
    void watchdogRemove(void*) override {}
    dvr::WebSecrets secrets() override { return {"abcdefghijkl", "Salt0123456789ab", {}, {}}; }
    void storeAdministrationLogin(std::string const&, std::string const&) override {}
};

struct Environment {
    Environment()
    {
        // Basic credentials "alice:s3cret" pass the gate, so the routes behind it are reached too.
        directory.manager->addUser(dvr::US("alice"), dvr::US("s3cret"), boost::none)->makeAdmin();
    }
    NoCore core;
    dvr::ScopedService<dvr::CoreServices> const coreInstalled{&core};
    dvr::PasswordScrambling scrambling;
    dvr::ScopedService<dvr::PasswordScrambler> const scramblingInstalled{&scrambling};
    OneAccount directory;
    dvr::ScopedService<dvr::Directory> const directoryInstalled{&directory};
    FixedSecrets secrets;
    dvr::ScopedService<dvr::WebServerServices> const secretsInstalled{&secrets};
    dvrDevice_httpServer server{nullptr};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static Environment environment;
    auto* const memory = new fuzzing::MemoryNetwork(std::string(reinterpret_cast<char const*>(data), size));
    dvrSharedObject<dvrNetwork> const network(memory);
    {
        dvrSharedObject<dvr::Task> const task(new dvrHTTPConnectionTask(&environment.server, network));
        task->execute();
    }
    std::string const output = memory->output();
    FUZZ_CHECK(output.empty() || output.rfind("HTTP/1.1 ", 0) == 0);
    return 0;
}
