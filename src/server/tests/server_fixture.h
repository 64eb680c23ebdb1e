// The fixture of the server tests: a server device listening on a loopback port the system picks,
// a task scheduler for its requests, and the request kinds the scripted client uses.
#pragma once

#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/task_scheduler.h"
#include "server/device_server.h"
#include "server/server_request.h"
#include "server/server_thread.h"
#include "server/tests/server_services_fake.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

#include <wx/log.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace servertest {

// A user account for the tests' "login" request.
class TestUser : public dvr::LoginUser {
public:
    bool isAffectedByPermissionChangeOf(dvrObject const*) const override { return false; }
};

// What the tests' request kinds saw.
struct RequestLog {
    std::atomic<int> echoRuns{0};
    std::atomic<int> slowStarted{0};
    std::atomic<int> slowAborted{0};
};

// A request kind built from a function that runs as its process.
class FunctionRequest : public dvrServerRequest {
public:
    FunctionRequest(dvrServerThread* connection, std::string const& text,
                    std::function<void(FunctionRequest&)> run)
        : dvrServerRequest(connection, text), m_run(std::move(run))
    {
    }
    void process() override { m_run(*this); }
    void answer(std::string const& bytes)
    {
        setResponse(bytes);
        hasResponse = true;
    }
    // The text after the request name.
    std::string argument() const
    {
        std::size_t const blank = text().find(' ');
        return blank == std::string::npos ? std::string() : text().substr(blank + 1);
    }

private:
    std::function<void(FunctionRequest&)> m_run;
};

// Puts a request kind in the table while alive, and the one it replaced back afterwards.
class ScopedRequestKind {
public:
    ScopedRequestKind(std::string name, std::function<void(FunctionRequest&)> run) : m_name(std::move(name))
    {
        m_previous = dvr::replaceServerRequest(m_name, [run](dvrServerThread* connection, std::string const& text) {
            return new FunctionRequest(connection, text, run);
        });
    }
    ~ScopedRequestKind() { dvr::replaceServerRequest(m_name, m_previous); }
    ScopedRequestKind(ScopedRequestKind const&) = delete;
    ScopedRequestKind& operator=(ScopedRequestKind const&) = delete;

private:
    std::string m_name;
    dvrServerRequest::Creator m_previous;
};

// Owns the scheduler; a TaskScheduler is ended with destroy, never deleted.
struct SchedulerOwner {
    explicit SchedulerOwner(int workers) : scheduler(new dvr::TaskScheduler(workers)) {}
    ~SchedulerOwner() { scheduler->destroy(); }
    SchedulerOwner(SchedulerOwner const&) = delete;
    SchedulerOwner& operator=(SchedulerOwner const&) = delete;
    dvr::TaskScheduler* scheduler;
};

// Request kinds: "login" logs the connection in; "echo <text>" answers its text; "big <n>" answers n
// bytes; "slow" runs until it is aborted (at most 30 s).
struct ServerFixture {
    ServerFixture()
    {
        server.setBindHost("127.0.0.1");
        settings().setIn(dvr::US("port"), 0);
        settings().setIn(dvr::US("broadcastonlan"), 0);
    }
    ~ServerFixture() { server.deinit(); }

    // Initialises the device, which starts listening.
    bool start() { return server.init() && server.listeningPort() > 0; }
    int port() const { return server.listeningPort(); }
    dvrSettingSet& settings() { return *server.getSettingSet(); }

    // Whether a line logged on any thread contains the text.
    static bool logged(dvr::testing::LogCapture const& captured, std::string const& text)
    {
        wxLog::FlushActive(); // lines of other threads reach the target through the main thread
        return captured.contains(text);
    }
    // How many lines logged on any thread contain the text.
    static std::size_t loggedCount(dvr::testing::LogCapture const& captured, std::string const& text)
    {
        wxLog::FlushActive();
        std::size_t count = 0;
        for (dvr::testing::LogCapture::Message const& message : captured.messages())
            count += message.text.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    SchedulerOwner owner{3};
    dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> services{owner.scheduler};
    ServerServicesFake serverServices;
    dvrSharedObject<dvr::LoginUser> user{new TestUser};
    RequestLog log;
    ScopedRequestKind login{"login", [this](FunctionRequest& request) {
                                request.connection()->setUser(dvrWeakSharedObject<dvr::LoginUser>(user));
                                request.answer("ok");
                            }};
    ScopedRequestKind echo{"echo", [this](FunctionRequest& request) {
                               ++log.echoRuns;
                               request.answer(request.argument());
                           }};
    ScopedRequestKind big{"big", [](FunctionRequest& request) {
                              request.answer(std::string(std::stoul(request.argument()), 'x'));
                          }};
    ScopedRequestKind slow{"slow", [this](FunctionRequest& request) {
                               ++log.slowStarted;
                               auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                               while (!request.checkForAbort() && std::chrono::steady_clock::now() < end)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(2));
                               if (request.checkForAbort())
                                   ++log.slowAborted;
                               request.answer("slow done");
                           }};
    dvrDevice_server server{nullptr};
};

} // namespace servertest
