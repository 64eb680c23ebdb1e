// The SMTP alarm receiver device against python's smtplib as a camera, and raw peers that misbehave:
// system errors per subject, pruning, allowed senders, masked logins and the greeting deadline.
#include "mail/receiver/device_smtpserver.h"
#include "mail/receiver/smtp_alarm_task.h"

#include "devices/tests/device_services_fake.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/mutex.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "tools/clock.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <wx/log.h>

using dvr::testing::eventually;

// The tests with the Receiver fixture talk to a live device over loopback sockets. Its work runs
// on other threads, so they wait for results with eventually instead of reading them at once. The
// first and the last test open no socket.
SUITE(SMTPAlarmReceiver)
{

    // A process-wide entity manager while it lives.
    class ProcessErrors {
    public:
        // The sessions call processMessage without a manager and so reach the process-wide one;
        // putting this object's manager there lets a test see what they raise. The mutex is held
        // because those sessions run on other threads.
        ProcessErrors()
        {
            dvrMutexLocker lock(g_entityManagerMutex);
            m_previous = g_entityManager;
            g_entityManager = &manager;
        }
        // Runs before the manager member is destroyed, so the global pointer never refers to a
        // dead object.
        ~ProcessErrors()
        {
            dvrMutexLocker lock(g_entityManagerMutex);
            g_entityManager = m_previous;
        }
        dvrSharedObject<dvr::Error> error(std::string const& subject) const
        {
            // Looks up the same id that processMessage builds, "SMTP-" and the subject on the
            // local host. An empty handle means no such error, so the result can be tested like a
            // bool.
            auto const elements = manager.errors.getElements();
            auto const found =
                elements->find(dvrEntityId(dvr::UString::fromUTF8("SMTP-" + subject), dvrEntityId::getLocalHostId()));
            return found == elements->end() ? dvrSharedObject<dvr::Error>() : found->second;
        }
        // Counts errors of any kind, so a check on it also notices one that a test did not expect.
        std::size_t count() const { return manager.errors.getElements()->size(); }

        dvrEntityManager manager;

    private:
        dvrEntityManager* m_previous = nullptr;
    };

    // A listening receiver on a loopback port the system picks.
    struct Receiver {
        Receiver()
        {
            // Host and port must be set before init, which starts the listening.
            dvr::Device_smtpserver::setBindHost(dvr::US("127.0.0.1"));
            // Port 0 lets the system pick a free one, so runs side by side do not collide; port()
            // tells which one it became.
            device.getSettingSet()->setIn(dvr::US("port"), 0);
            device.init();
            // Listening starts on another thread. The result is not checked here, so a test that
            // needs the port checks port() itself.
            eventually([&] { return device.port() > 0; });
        }
        // The bind host is static and would otherwise carry over into later tests.
        ~Receiver() { dvr::Device_smtpserver::setBindHost(dvr::UString()); }

        // Runs the smtplib camera; its output (one reply code a mail) and exit status.
        int camera(std::string const& body, std::vector<std::string> const& subjects, std::string* output = nullptr)
        {
            // The time limit keeps a hanging script from blocking the run. The body and the
            // subjects are put in single quotes for the shell, so they must not contain one.
            std::string command = "timeout 60 /usr/bin/python3 " + std::string(VORELT_TEST_DATA_DIR) +
                                  "/camera_mail.py " + std::to_string(device.port()) + " '" + body + "'";
            for (std::string const& subject : subjects)
                command += " '" + subject + "'";
            FILE* const pipe = ::popen(command.c_str(), "r");
            std::string text;
            char buffer[256];
            while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr)
                text += buffer;
            // pclose waits for the script and gives its wait status, which is 0 only if it exited
            // with 0; -1 stands for a pipe that could not be opened.
            int const status = pipe == nullptr ? -1 : ::pclose(pipe);
            if (output != nullptr)
                *output = text;
            return status;
        }

        // The order of these members matters: they are destroyed from last to first, so the device
        // and its sessions go before the errors and services they use.
        objects_fixture::WithoutCore noCore;
        dvr::Installed<dvr::DeviceServices, devices_fixture::DeviceServicesFake> services;
        ProcessErrors errors;
        dvr::Device_smtpserver device;
    };

    // A raw TCP peer of the receiver's port.
    class RawPeer {
    public:
        explicit RawPeer(int port)
        {
            m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        ~RawPeer() { ::close(m_fd); }
        // MSG_NOSIGNAL turns a write to a closed connection into an error; the default SIGPIPE
        // would end the whole test program.
        void send(std::string const& text) { ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL); }
        // Everything until the receiver closes, waiting at most timeoutMs in all.
        std::string readToClose(int timeoutMs)
        {
            std::string text;
            pollfd waiting{m_fd, POLLIN, 0};
            while (::poll(&waiting, 1, timeoutMs) > 0) {
                char buffer[4096];
                ssize_t const got = ::recv(m_fd, buffer, sizeof buffer, 0);
                // 0 means the receiver has closed and a negative value is an error; both end the
                // reading, and what came before is still returned.
                if (got <= 0)
                    break;
                text.append(buffer, static_cast<std::size_t>(got));
            }
            return text;
        }
        // The next reply line.
        std::string line()
        {
            std::string text;
            char c = 0;
            pollfd waiting{m_fd, POLLIN, 0};
            // Reads single bytes so that nothing of the next reply is taken. The LF is dropped but
            // the CR stays, which is why the expected lines end in "\r".
            while (::poll(&waiting, 1, 30000) > 0 && ::recv(m_fd, &c, 1, 0) == 1 && c != '\n')
                text += c;
            return text;
        }

    private:
        int m_fd = -1;
    };

    // The "set" line of an integer setting of the device.
    dvrCommand setCommand(char const* name, char const* value)
    {
        // The words form the line "set device smtp port int 0" when called with "port" and "0".
        dvrCommand command(dvr::US("set"));
        command << dvr::US("device") << dvr::US("smtp") << dvr::UString::fromUTF8(name) << dvr::US("int")
                << dvr::UString::fromUTF8(value);
        return command;
    }

    TEST(ANewDeviceListensOnPort2525ByDefault)
    {
        objects_fixture::WithoutCore noCore;
        dvr::Installed<dvr::DeviceServices, devices_fixture::DeviceServicesFake> services;
        // init is not called, so no port is opened and the values come from the constructor alone.
        dvr::Device_smtpserver device;
        CHECK_EQUAL(2525, device.getSettingSet()->getI(dvr::US("port")));
        CHECK_EQUAL("smtpserver", device.getType().getUTF8());
        CHECK(device.isServer());
        CHECK_EQUAL(0, device.numCameraInputs());
    }

    TEST_FIXTURE(Receiver, ACamerasMailsRaiseOneErrorPerSubject)
    {
        // REQUIRE ends the test here on failure, since without a port the camera has nothing to
        // talk to.
        REQUIRE CHECK(device.port() > 0);
        std::string output;
        // Three mails with two subjects: three replies are expected, but only two errors.
        CHECK_EQUAL(0, camera("Motion detected", {"Gate", "Gate", "Yard"}, &output));
        CHECK_EQUAL("250\n250\n250\n", output);
        // Waiting is needed although the camera has finished, because the 250 is sent before the
        // error is raised.
        REQUIRE CHECK(eventually([&] { return errors.error("Gate") && errors.error("Yard"); }));
        CHECK_EQUAL(2u, errors.count());
        // Only the beginning is compared, since the session keeps a CR LF after each body line and
        // the details end with it.
        CHECK_EQUAL(0u, errors.error("Gate")->details.getValue().getUTF8().find("Gate: Motion detected"));
        CHECK(!errors.error("Gate")->resolved.getValue());
    }

    TEST_FIXTURE(Receiver, APortChangeListensOnTheNewPort)
    {
        int const first = device.port();
        REQUIRE CHECK(first > 0);
        RawPeer holder(first); // keeps the old port from being the system's next pick
        device.handleCommand(setCommand("port", "0"));
        CHECK(eventually([&] { return device.port() > 0; }));
    }

    TEST_FIXTURE(Receiver, PeersThatMisbehaveAreAnsweredAndClosed)
    {
        dvr::testing::LogCapture log;
        // Received lines are logged at debug level; with a higher level the check for the masked
        // login would pass without proving anything.
        wxLog::SetLogLevel(wxLOG_Debug);
        // A login line never reaches the log in the clear.
        {
            RawPeer peer(device.port());
            CHECK_EQUAL(0u, peer.line().find("220 "));
            peer.send("AUTH PLAIN c2VjcmV0\r\n");
            // AUTH is not among the known commands, so it is refused like an unknown word, and the
            // session stays open for the QUIT.
            CHECK_EQUAL("500 Syntax error, command unrecognized\r", peer.line());
            peer.send("QUIT\r\n");
            CHECK_EQUAL("221 Bye\r", peer.line());
        }
        // wxLog queues messages from other threads until they are flushed, so the search must come
        // after this.
        wxLog::FlushActive();
        CHECK(!log.contains("c2VjcmV0"));
        // An endless line is refused in pieces, and the session goes on.
        {
            RawPeer peer(device.port());
            peer.line();
            // 200000 bytes fill the 65536-byte line buffer more than once, so several replies may
            // come; only the first is compared exactly.
            peer.send(std::string(200000, 'x'));
            peer.send("\r\nQUIT\r\n");
            std::string const rest = peer.readToClose(30000);
            CHECK(rest.find("500 Command line too long\r\n") == 0);
            // The QUIT after the long line is still understood, which shows that reading found its
            // way back to whole lines.
            CHECK(rest.find("221 Bye\r\n") != std::string::npos);
        }
        // A peer that never introduces itself is closed at the deadline with a line in the log.
        {
            RawPeer peer(device.port());
            // 10 s for the deadline plus 20 s of slack, so that the receiver and not the test ends
            // the wait.
            std::string const text = peer.readToClose(dvr::SMTPAlarmTask::sc_greetingDeadlineMs + 20000);
            // The text starts with the 220 greeting, so the 421 is looked for anywhere in it.
            CHECK(text.find("421 ") != std::string::npos);
            // The worker logs on its own thread, so each attempt flushes again before it searches.
            CHECK(eventually([&] {
                wxLog::FlushActive();
                return log.contains("no command within");
            }));
        }
        // The log level applies to the whole process, so it is put back for the tests that follow.
        wxLog::SetLogLevel(wxLOG_Info);
    }

    TEST_FIXTURE(Receiver, OnlyAllowedSendersAreServed)
    {
        device.getSettingSet()->setSn(dvr::US("allowedsenders"), dvr::US("192.0.2.7"));
        {
            RawPeer peer(device.port());
            // Not even the 220 is sent: the connection is closed before a session starts.
            CHECK_EQUAL("", peer.readToClose(30000));
        }
        // The device is not restarted, so the new list must take effect for the next connection.
        // It also covers a list with a comma and a blank between its addresses.
        device.getSettingSet()->setSn(dvr::US("allowedsenders"), dvr::US("192.0.2.7, 127.0.0.1"));
        RawPeer peer(device.port());
        CHECK_EQUAL(0u, peer.line().find("220 "));
    }

    TEST(PruningKeepsThe30NewestSmtpErrors)
    {
        objects_fixture::WithoutCore noCore;
        dvrEntityManager manager;
        // A fixed clock moved on by one second per mail gives each error its own time, so "s0" is
        // clearly the oldest.
        dvr::FixedClock clock(dvrTime(1700000000, 0));
        for (int i = 0; i < 30; ++i) {
            dvr::processMessage("Subject: s" + std::to_string(i) + "\r\n\r\nb", &manager);
            clock.advance(dvrTime(1, 0));
        }
        // Lacks the "SMTP-" prefix. It lifts the total to 31, past the first check in pruning, yet
        // must neither count towards the 30 nor be removed.
        dvr::systemError(dvr::US("other"), dvr::US("not ours"), dvr::UString(), nullptr, &manager);
        CHECK_EQUAL(31u, manager.errors.getElements()->size());
        // Makes 32 errors, 31 of them from mails, so one must go: the total returns to 31 and the
        // mail errors to 30.
        dvr::processMessage("Subject: new\r\n\r\nb", &manager);
        auto const elements = manager.errors.getElements();
        CHECK_EQUAL(31u, elements->size());
        std::size_t smtp = 0;
        for (auto const& [id, error] : *elements)
            smtp += id.getName().startsWith(dvr::US("SMTP-")) ? 1 : 0;
        CHECK_EQUAL(30u, smtp);
        // The newest error has to survive the pruning that its own arrival sets off.
        CHECK(elements->find(dvrEntityId(dvr::US("SMTP-new"), dvrEntityId::getLocalHostId())) != elements->end());
    }

} // SUITE(SMTPAlarmReceiver)
