// The fixture of the request tests: the server fixture with real user accounts (an administrator
// and a user without a group), rights answered from the login of the asking thread, the real password
// login in place of the tests' stand-in, and a client that switches to TLS.
#pragma once

#include "network/server_certificate.h"
#include "server/session_requests.h"
#include "server/tests/protocol_client.h"
#include "server/tests/server_fixture.h"
#include "testing/temp_folder.h"
#include "users/passwords.h"
#include "users/tests/users_fixture.h"

#include <mutex>
#include <set>
#include <string>

namespace servertest {

// Rights of the calling thread's login: a user's own rights and those the test granted to every
// logged-in user; cameras for an administrator unless the test refused them by object name.
class LoginRightsFake : public objects_fixture::CoreServicesFake {
public:
    bool hasRights(dvr::UString const& right) override
    {
        dvrSharedObject<dvrUser> const user = dvrUser::getLoggedIn(dvr::LoginState::current());
        std::lock_guard lock(m_lock);
        return user && (user->canDo(right) || m_granted.count(right.getUTF8()) != 0);
    }
    bool hasCamRights(dvr::UString const& objectName) override
    {
        {
            std::lock_guard lock(m_lock);
            if (m_refused.count(objectName.getUTF8()) != 0)
                return false;
        }
        dvrSharedObject<dvrUser> const user = dvrUser::getLoggedIn(dvr::LoginState::current());
        return user && user->isAdmin();
    }
    void grant(std::string const& right)
    {
        std::lock_guard lock(m_lock);
        m_granted.insert(right);
    }
    void refuseCamera(std::string const& objectName)
    {
        std::lock_guard lock(m_lock);
        m_refused.insert(objectName);
    }

private:
    std::mutex m_lock;
    std::set<std::string> m_granted;
    std::set<std::string> m_refused;
};

// Puts the real password login in place of the tests' stand-in while alive.
class RealLogin {
public:
    RealLogin()
        : m_previous(dvr::replaceServerRequest("login", [](dvrServerThread* connection, std::string const& text) {
              return new dvrServerRequest_login(connection, text);
          }))
    {
    }
    ~RealLogin() { dvr::replaceServerRequest("login", m_previous); }
    RealLogin(RealLogin const&) = delete;
    RealLogin& operator=(RealLogin const&) = delete;

private:
    dvrServerRequest::Creator m_previous;
};

// Puts a stand-in login under the request name while alive: it logs the connection in as the user and
// answers "ok", the shortest way for a test to be someone who is no administrator.
class StandInLogin {
public:
    StandInLogin(std::string const& name, dvrSharedObject<dvrUser> const& user)
        : m_kind(name, [user](FunctionRequest& request) {
              request.connection()->setUser(dvrWeakSharedObject<dvr::LoginUser>(dvrSharedObject<dvr::LoginUser>(user)));
              request.answer("ok");
          })
    {
    }

private:
    ScopedRequestKind const m_kind;
};

// A key and certificate made once for the whole run.
inline std::string const& requestTestCredentials()
{
    static dvr::testing::TempFolder folder;
    static std::string const path = [] {
        std::string const file = folder.file("server.pem").string();
        generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(file));
        return file;
    }();
    return path;
}

struct RequestFixture : ServerFixture {
    RequestFixture()
    {
        server.setTlsCredentialsFile(requestTestCredentials());
        admin->makeAdmin();
    }
    // The connections end while the accounts and services they use still exist.
    ~RequestFixture() { server.deinit(); }

    // Connects a client, switches it to TLS and logs it in with the legacy password form.
    bool logIn(ProtocolClient& client, std::string const& name, std::string const& password)
    {
        return encrypt(client) && login(client, name, password) == std::string("login successful", 17);
    }
    static bool encrypt(ProtocolClient& client)
    {
        if (!client.connected() || !client.sendLine("encrypt") || client.readLine().value_or("") != "100 OK")
            return false;
        client.startTls();
        return true;
    }
    // Logs the client in as the account without a password, as a key login does, through a stand-in
    // "keyauth" request: how a test is a user who may not log in with a password from this host.
    static bool logInAs(ProtocolClient& client, dvrSharedObject<dvrUser> const& account)
    {
        ScopedRequestKind const keyLogin{"keyauth", [account](FunctionRequest& request) {
                                             request.connection()->setUser(account);
                                             request.answer("ok");
                                         }};
        client.request(1, -1, "keyauth");
        std::optional<Response> const answer = client.readResponse();
        return answer && answer->payload == "ok";
    }
    // The answer to a login request (id 1); "none" when there was none.
    static std::string login(ProtocolClient& client, std::string const& name, std::string const& password,
                             std::string const& extra = " 12 70")
    {
        std::string const legacy =
            encryptTraditionalRemoteProtocolPassword(dvr::UString::fromUTF8(password)).getUTF8();
        client.request(1, -1, "login " + name + " " + legacy + extra);
        std::optional<Response> const answer = client.readResponse();
        return answer && answer->id == 1 ? answer->payload : std::string("none");
    }

    users_fixture::Environment environment;
    dvr::Installed<dvr::CoreServices, LoginRightsFake> rights;
    dvrSharedObject<dvrUser> admin = environment.userManager->addUser(dvr::US("alice"), dvr::US("s3cret"), boost::none);
    dvrSharedObject<dvrUser> plain = environment.userManager->addUser(dvr::US("bob"), dvr::US("hunter2"), boost::none);
    RealLogin realLogin;
};

} // namespace servertest
