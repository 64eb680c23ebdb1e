// The web server's test fixture: users in a directory, a task scheduler, fake application services
// and a server device listening on a loopback port, with a raw HTTP client that reads whole answers.
#pragma once

#include "network/http_request.h"
#include "objects/setting_set.h"
#include "resources/resources.h"
#include "runtime/task_scheduler.h"
#include "tools/time.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/tests/users_fixture.h"
#include "web/server/device_http_server.h"
#include "web/server/web_authentication.h"
#include "web/server/web_server_services.h"
#include "web/server/web_sessions.h"
#include "web/tests/loopback_peer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace webserver_fixture {

// A built-in resource whose bytes are its own name, registered for the tests' process.
class NamedResource : public resources::File {
public:
    explicit NamedResource(char const* name) : File(dvrPathWithParams::ResourceIcon, dvr::UString::fromUTF8(name))
    {
        std::string const text(name);
        m_contents.assign(text.begin(), text.end());
    }
};

inline NamedResource iconResource("dvr.ico");
inline NamedResource pngResource("x.png");
inline NamedResource jpegResource("photo.jpg");
inline NamedResource gifResource("logo.gif");

// Rights of the thread's logged-in user; every camera may be seen.
class LoginRights : public objects_fixture::CoreServicesFake {
public:
    explicit LoginRights(dvr::TaskScheduler* scheduler) : m_scheduler(scheduler) {}
    bool hasRights(dvr::UString const& right) override
    {
        dvrSharedObject<dvrUser> const user = dvrUser::getLoggedIn(dvr::LoginState::current());
        return user && user->canDo(right);
    }
    bool hasCamRights(dvr::UString const&) override { return true; }
    dvr::TaskScheduler* taskScheduler() override { return m_scheduler; }

private:
    dvr::TaskScheduler* const m_scheduler;
};

// Fixed secrets, the built-in resources "dvr.ico", "x.png", "photo.jpg", "logo.gif", and a settings
// text for logins with "c_setup".
class FakeWebServices : public dvr::WebServerServices {
public:
    bool createSettings(dvr::UString& text) override
    {
        if (!dvr::loginHasRights(dvr::US("c_setup")))
            return false;
        text += dvr::US("set global recordername string test\r\n");
        return true;
    }
    void watchdogAdd(void*, int, char const*) override {}
    void watchdogReport(void*) override {}
    void watchdogRemove(void*) override {}
    dvr::WebSecrets secrets() override
    {
        std::lock_guard lock(m_lock);
        return m_secrets;
    }
    void storeAdministrationLogin(std::string const& user, std::string const& password) override
    {
        std::lock_guard lock(m_lock);
        m_secrets.adminUser = user;
        m_secrets.adminPassword = password;
    }

private:
    std::mutex m_lock;
    dvr::WebSecrets m_secrets{"abcdefghijkl", "Salt0123456789ab", {}, {}};
};

struct SchedulerOwner {
    explicit SchedulerOwner(int workers) : scheduler(new dvr::TaskScheduler(workers)) {}
    ~SchedulerOwner() { scheduler->destroy(); }
    SchedulerOwner(SchedulerOwner const&) = delete;
    SchedulerOwner& operator=(SchedulerOwner const&) = delete;
    dvr::TaskScheduler* scheduler;
};

// One answer as read off the wire.
struct Answer {
    int status = 0;
    std::string head;
    std::string body;
    bool has(std::string const& line) const { return head.find(line) != std::string::npos; }
};

// Reads one answer: its head, then the body its Content-Length gives (none for HEAD).
inline Answer readAnswer(web_testing::RawClient& client, bool head = false)
{
    Answer answer;
    answer.head = client.head();
    if (answer.head.size() > 12)
        answer.status = std::atoi(answer.head.c_str() + 9);
    std::size_t const at = answer.head.find("Content-Length: ");
    if (!head && at != std::string::npos)
        answer.body = client.read(std::strtoul(answer.head.c_str() + at + 16, nullptr, 10));
    return answer;
}

// An IPv4 address of this machine other than loopback; empty when it has none.
inline std::string nonLoopbackAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::string();
    std::string found;
    for (ifaddrs* entry = list; entry != nullptr && found.empty(); entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        auto const* address = reinterpret_cast<sockaddr_in const*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr && std::string(text).rfind("127.", 0) != 0)
            found = text;
    }
    ::freeifaddrs(list);
    return found;
}

// One request to the port at that address on a connection of its own, and its answer.
inline Answer askFrom(std::string const& host, int port, std::string const& request)
{
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    timeval const limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    Answer answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        static_cast<void>(::send(fd, request.data(), request.size(), MSG_NOSIGNAL));
        char c;
        while (answer.head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
            answer.head += c;
        if (answer.head.size() > 12)
            answer.status = std::atoi(answer.head.c_str() + 9);
    }
    ::close(fd);
    return answer;
}

struct ServerFixture {
    ServerFixture()
    {
        server.setBindHost(dvr::US("127.0.0.1"));
        server.getSettingSet()->setIn(dvr::US("port"), 0);
        admin->makeAdmin();
        setRight(*remote, "c_remote", true);
        remote->addMember(plain);
    }
    ~ServerFixture()
    {
        server.deinit();
        dvr::WebSessions::instance().clear();
    }

    // Sets one right of a group as the console does.
    static void setRight(dvrGroup& group, char const* right, bool on)
    {
        dvrCommand command(dvr::US("set"));
        command << dvr::US("group") << group.getName() << dvr::UString::fromASCII(right) << dvr::US("int")
                << dvr::US(on ? "1" : "0");
        group.handleCommand(command);
    }

    bool start() { return server.init() && server.port() > 0; }

    // The login cookies of a new session of the user.
    static std::string cookies(dvrSharedObject<dvrUser> const& user)
    {
        return "Cookie: user=" + user->getName().getUTF8() +
               "; hash=" + dvr::WebSessions::instance().open(user, dvrTime::now().secs()) + "\r\n";
    }
    // One request on a fresh connection and its answer.
    Answer ask(std::string const& request, bool head = false)
    {
        web_testing::RawClient client(server.port());
        client.write(request);
        return readAnswer(client, head);
    }

    users_fixture::Environment environment;
    SchedulerOwner owner{4};
    dvr::Installed<dvr::CoreServices, LoginRights> rights{owner.scheduler};
    dvr::Installed<dvr::WebServerServices, FakeWebServices> web;
    dvrSharedObject<dvrUser> admin = environment.userManager->addUser(dvr::US("alice"), dvr::US("s3cret"), boost::none);
    dvrSharedObject<dvrUser> plain = environment.userManager->addUser(dvr::US("bob"), dvr::US("hunter2"), boost::none);
    // Bob's group: remote access (the right every web login needs) and nothing else.
    std::shared_ptr<dvrGroup> remote = environment.groupManager->createGroup(dvr::US("remote users"));
    dvrDevice_httpServer server{nullptr};
};

} // namespace webserver_fixture
