// The sending task: the two sliding windows, the libcurl read callback and URL, the live-task bound,
// and mails sent to Debian's aiosmtpd (plain, with a login, and with STARTTLS).
#include "mail/send_email.h"

#include "mail/mail_services.h"
#include "mail/tests/smtp_peer.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/task_scheduler.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

// The tests take the sending task apart from the inside out. The window arithmetic, the read
// callback and the URL are called as plain functions; EmailTask objects are built and executed by
// hand to test the live-task bound and the abort; whole mails go through sendEmail and the
// fixture's scheduler to a server process. Results are read from the "email_status" setting and
// from the server's summaries. The limiters and the list of live tasks are shared between tests,
// so each test has to start with them empty.
SUITE(SendEmail)
{

    using dvr::UString;

    class SettingsOnly final : public dvr::MailServices {
    public:
        explicit SettingsOnly(dvrSettingSet& settings) : m_settings(settings) {}
        dvrSettingSet* mailSettings() override { return &m_settings; }
        // The fake scrambled form: "}" and the plain text reversed.
        std::optional<UString> decryptPassword(UString const& stored) override
        {
            // "}terc3s" loses its first character and is reversed to "s3cret". The stored text
            // must not be empty, since substr(1) would then throw.
            std::string plain = stored.getUTF8().substr(1);
            std::reverse(plain.begin(), plain.end());
            return UString::fromUTF8(plain);
        }

    private:
        dvrSettingSet& m_settings;
        dvr::ScopedService<dvr::MailServices> const m_installed{this};
    };

    // The mail settings as the global schema declares them, with a sender and default recipients; a
    // scheduler of one worker as the core's; the limiters start empty.
    struct MailSettings {
        MailSettings()
        {
            for (char const* key : {"email_smtpserver", "email_security", "email_username", "email_password",
                                    "email_from", "email_defaultrcpt", "email_status"})
                set.add(UString::fromUTF8(key), UString(), UString(), {DVR_TEXT, DVR_VALUE_STRING});
            for (char const* key : {"email_smtpserverport", "email_max60s", "email_max60min"})
                set.add(UString::fromUTF8(key), UString(), UString(), {DVR_NUMBER, DVR_VALUE_INT});
            set.setIn("email_smtpserverport", 25);
            set.setIn("email_max60s", 4);
            set.setIn("email_max60min", 60);
            set.setSn("email_smtpserver", UString::fromUTF8("127.0.0.1"));
            set.setSn("email_from", UString::fromUTF8("recorder@site.example"));
            // The blanks and empty entries are deliberate: parsing has to leave exactly two
            // recipients, guard and office.
            set.setSn("email_defaultrcpt", UString::fromUTF8(" guard@site.example,, office@site.example ,"));
            // The limiters outlive a fixture, so without this the mails of earlier tests would
            // count against the limits here.
            resetEmailLimiters();
        }
        ~MailSettings()
        {
            // The scheduler is withdrawn from the core services before it is destroyed, so nothing
            // can look it up in between.
            installed.reset();
            scheduler->destroy();
        }

        std::string status() const { return set.getS("email_status").getUTF8(); }
        // Sends a mail and waits until the status changed from the empty text.
        bool sendAndWait(dvr::EmailMessage const& message)
        {
            // Without this the wait would end at once on the text left by the previous mail.
            set.setSn("email_status", UString());
            // The return value is ignored because success is judged by the status; the wait
            // answers false if no text appears in time.
            dvr::sendEmail(message);
            return eventually([this] { return !status().empty(); });
        }
        // The empty recipient argument selects the "email_defaultrcpt" list.
        dvr::EmailMessage alarm(char const* subject = "Alarm") const
        {
            return dvr::EmailMessage(dvr::generateDefaultEmailHeader(UString::fromUTF8(subject), UString()),
                                     UString::fromUTF8("Motion at the gate"));
        }

        dvrSettingSet set;
        // Refers to set and therefore has to be declared after it.
        SettingsOnly services{set};
        dvr::TaskScheduler* scheduler = new dvr::TaskScheduler(1);
        // Initialised from the pointer above, so the two must keep this order.
        std::optional<objects_fixture::InstalledCoreServices<objects_fixture::SchedulerFake>> installed{std::in_place,
                                                                                                        scheduler};
    };

    TEST(SlidingWindow)
    {
        std::int64_t const t0 = 1000000;
        // A multiset, because several mails can be sent in the same second and each has to count.
        std::multiset<std::int64_t> times;
        CHECK(!doCheckAndUpdateLimiter(times, t0, 60, 1));
        CHECK_EQUAL(1u, times.size());
        // One call: the time, the limit, the expected refusal and the number of times kept
        // afterwards. A call is refused when max times are already inside the window, and a
        // refused call is not recorded.
        struct Step {
            std::int64_t now;
            int max;
            bool refused;
            // The earlier times only fill the set: even for t0 - 130 nothing is old enough to
            // drop. At t0 the window reaches back to t0 - 60, so t0 - 90 and t0 - 130 go: 7 - 2 +
            // 1 = 6. The last call finds 6 times against a limit of 5, is refused and leaves 6.
            // The repeated t0 - 30 counts twice.
            std::size_t size;
        } const steps[] = {{t0 - 10, 8, false, 2}, {t0 - 15, 8, false, 3}, {t0 - 30, 8, false, 4},
                           {t0 - 30, 8, false, 5}, {t0 - 90, 8, false, 6}, {t0 - 130, 8, false, 7},
                           {t0, 8, false, 6},      {t0, 5, true, 6}};
        int n = 0;
        for (Step const& step : steps) {
            ++n;
            CHECK_CASE_EQUAL(std::to_string(n), step.refused, doCheckAndUpdateLimiter(times, step.now, 60, step.max));
            CHECK_CASE_EQUAL(std::to_string(n), step.size, times.size());
        }
        // A time exactly one window old no longer counts.
        std::multiset<std::int64_t> one{t0};
        // The old time is dropped before counting, so even a limit of 1 admits this call.
        CHECK(!doCheckAndUpdateLimiter(one, t0 + 60, 60, 1));
    }

    TEST(ReadCallbackAndUrl)
    {
        std::string text = "This is a text string containing a bunch of letters";
        char buffer[128] = {};
        // Zero times one is no room at all, so nothing is copied and the text stays whole.
        CHECK_EQUAL(0u, curlReadFunc(buffer, 0, 1, &text));
        // The room is the product of both numbers, 2 * 5 = 10 bytes, and the bytes handed out are
        // removed from the front of the text.
        CHECK_EQUAL(10u, curlReadFunc(buffer, 2, 5, &text));
        CHECK_EQUAL(0, std::memcmp(buffer, "This is a ", 10));
        CHECK_EQUAL("text string containing a bunch of letters", text);
        // Only 41 of the 118 bytes asked for are left, so the callback answers the short count.
        CHECK_EQUAL(41u, curlReadFunc(buffer, 1, 118, &text));
        CHECK(text.empty());
        // Zero tells libcurl that the upload is complete.
        CHECK_EQUAL(0u, curlReadFunc(buffer, 1, 77, &text));
        CHECK_EQUAL(0u, curlReadFunc(buffer, 1, 77, nullptr));

        CHECK_EQUAL("smtp://mail.site.example:25", generateSMTPURL(UString::fromUTF8("mail.site.example"), 25));
        CHECK_EQUAL("smtp://mail.site.example:587", generateSMTPURL(UString::fromUTF8("mail.site.example"), 587));
        // Port 465 speaks TLS from the first byte.
        CHECK_EQUAL("smtps://mail.site.example:465", generateSMTPURL(UString::fromUTF8("mail.site.example"), 465));
    }

    TEST_FIXTURE(MailSettings, TheFifthMailInAMinuteAndTheHourWindowAreRefusedWithTheirWarnings)
    {
        dvr::testing::LogCapture log;
        // With the time standing still no entry can leave a window between the calls.
        dvr::FixedClock clock(dvrTime(1700000000, 0));
        for (int i = 0; i < 4; ++i)
            CHECK(!checkAndUpdateLimiter(60, 4));
        // Four calls fill the window, so the fifth is the first one refused.
        CHECK(checkAndUpdateLimiter(60, 4));
        CHECK(log.contains("Too many (4) emails sent within 1 minute; sending cancelled."));

        // A mail refused by the hour window still counted in the minute window.
        resetEmailLimiters();
        // Each length has a window of its own. The minute window takes two entries and the hour
        // window one, so the second mail passes the minute check and fails the hour check. The
        // final minute check is refused because both entries are still there.
        CHECK(!checkAndUpdateLimiter(60, 2));
        CHECK(!checkAndUpdateLimiter(3600, 1));
        CHECK(!checkAndUpdateLimiter(60, 2));
        CHECK(checkAndUpdateLimiter(3600, 1));
        CHECK(log.contains("Too many (1) emails sent within 60 minutes; sending cancelled."));
        CHECK(checkAndUpdateLimiter(60, 2));
    }

    TEST_FIXTURE(MailSettings, TheSeventhLiveTaskAbortsTheOldestWhichThenSendsNothing)
    {
        std::vector<std::unique_ptr<EmailTask>> tasks;
        for (int i = 0; i < 7; ++i) {
            tasks.push_back(std::make_unique<EmailTask>(alarm()));
            // Enlisting, not construction, is what puts a task under the bound of six.
            tasks.back()->enlist();
        }
        // The seventh entry pushes out the one enlisted first; the other six keep running.
        CHECK(tasks[0]->checkForAbort());
        for (int i = 1; i < 7; ++i)
            CHECK(!tasks[i]->checkForAbort());
        CHECK_EQUAL(6u, EmailTask::s_activeInstances.size());
        // Run directly on the test's thread, so an unchanged status right afterwards proves that
        // the aborted task did nothing.
        tasks[0]->execute();
        CHECK_EQUAL("", status());
        tasks.clear();
        // Destroying a task takes it off the shared list, which leaves the list empty for the next
        // test.
        CHECK(EmailTask::s_activeInstances.empty());
    }

    TEST_FIXTURE(MailSettings, AMailWithAPictureReachesAiosmtpdWithTrimmedRecipients)
    {
        mail_test::SmtpPeer peer;
        // REQUIRE ends the test on failure; without a port every later check would fail for the
        // same reason.
        REQUIRE CHECK(peer.port() > 0);
        set.setIn("email_smtpserverport", peer.port());
        // The subject mixes a non-ASCII letter with text that resembles an encoded word; both have
        // to come back unchanged.
        dvr::EmailMessage message = alarm("H\xC3\xA4lytys =?x?= portilla");
        unsigned char const picture[] = {0xFF, 0xD8, 0xFF, 0xD9};
        message.addAttachment(
            dvr::EmailAttachment(UString::fromUTF8("gate.jpg"), picture, 4, UString::fromUTF8("image/jpeg")));
        REQUIRE CHECK(sendAndWait(message));
        CHECK_EQUAL("Mail sent", status());
        // The summary is written by another process, so it may appear a little after the sender's
        // status.
        REQUIRE CHECK(eventually([&] { return peer.mailCount() == 1; }));
        Json::Value const mail = *peer.mail(1);
        CHECK_EQUAL("recorder@site.example", mail["mail_from"].asString());
        REQUIRE CHECK_EQUAL(2u, mail["rcpt_tos"].size());
        CHECK_EQUAL("guard@site.example", mail["rcpt_tos"][0].asString());
        CHECK_EQUAL("office@site.example", mail["rcpt_tos"][1].asString());
        CHECK_EQUAL("H\xC3\xA4lytys =?x?= portilla", mail["headers"]["Subject"].asString());
        CHECK_EQUAL(0u, mail["defects"].size());
        // Position 0 means the text begins with the message; a line end after it is allowed.
        CHECK_EQUAL(0u, mail["text"].asString().find("Motion at the gate"));
        REQUIRE CHECK_EQUAL(1u, mail["attachments"].size());
        CHECK_EQUAL("gate.jpg", mail["attachments"][0]["filename"].asString());
        CHECK_EQUAL("image/jpeg", mail["attachments"][0]["type"].asString());
        CHECK_EQUAL(std::string(reinterpret_cast<char const*>(picture), 4),
                    dvr::testing::TempFolder::read(mail["attachments"][0]["path"].asString()));
    }

    TEST_FIXTURE(MailSettings, LoginsAndSecurity)
    {
        mail_test::SmtpPeer peer({"--auth", "camera", "s3cret"});
        REQUIRE CHECK(peer.port() > 0);
        set.setIn("email_smtpserverport", peer.port());
        set.setSn("email_username", UString::fromUTF8("camera"));
        // The stored password is scrambled; its plain form goes to the server.
        set.setSn("email_password", UString::fromUTF8("}terc3s"));
        REQUIRE CHECK(sendAndWait(alarm()));
        CHECK_EQUAL("Mail sent", status());
        REQUIRE CHECK(eventually([&] { return peer.mailCount() == 1; }));
        CHECK_EQUAL("camera", (*peer.mail(1))["login"].asString());
        // With "email_security" empty and no STARTTLS offered, the login went over a plain
        // connection.
        CHECK(!(*peer.mail(1))["tls"].asBool());

        // A wrong password is refused by the server at once, and the status says so.
        set.setSn("email_password", UString::fromUTF8("}gnorw"));
        REQUIRE CHECK(sendAndWait(alarm()));
        CHECK_EQUAL("Login denied", status());
        CHECK_EQUAL(1, peer.mailCount());
        // The right password is put back so that the cases below can fail only because of the
        // security setting.
        set.setSn("email_password", UString::fromUTF8("}terc3s"));

        // Only the exact word makes TLS mandatory: this server offers no STARTTLS.
        set.setSn("email_security", UString::fromUTF8("starttls"));
        REQUIRE CHECK(sendAndWait(alarm()));
        CHECK_EQUAL("Mail sent", status());
        set.setSn("email_security", UString::fromUTF8("STARTTLS"));
        REQUIRE CHECK(sendAndWait(alarm()));
        CHECK(status() != "Mail sent");
        // The first mail and the one sent with lower-case "starttls"; the mandatory case did not
        // fall back to plain sending.
        CHECK_EQUAL(2, peer.mailCount());
    }

    TEST_FIXTURE(MailSettings, StartTlsVerifiesTheServersCertificate)
    {
        // Declared before the server, so the key files are still there for as long as it runs.
        dvr::testing::TempFolder keys;
        std::string const command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " +
                                    keys.file("key.pem").string() + " -out " + keys.file("cert.pem").string() +
                                    " > /dev/null 2>&1";
        REQUIRE CHECK_EQUAL(0, std::system(command.c_str()));
        mail_test::SmtpPeer peer({"--tls", keys.file("cert.pem").string(), keys.file("key.pem").string()});
        REQUIRE CHECK(peer.port() > 0);
        set.setIn("email_smtpserverport", peer.port());
        set.setSn("email_security", UString::fromUTF8("STARTTLS"));
        // A self-signed certificate is refused: the checks of libcurl stay on.
        REQUIRE CHECK(sendAndWait(alarm()));
        // The wording depends on the TLS library behind libcurl, so either word is accepted.
        CHECK(status().find("certificate") != std::string::npos || status().find("SSL") != std::string::npos);
        CHECK_EQUAL(0, peer.mailCount());
    }

    TEST_FIXTURE(MailSettings, AServerThatNeverAnswersIsGivenUpOnAbort)
    {
        // A listener that accepts (the backlog) and never sends its greeting.
        int const listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        ::listen(listener, 4);
        set.setIn("email_smtpserverport", ntohs(address.sin_port));

        // Never enlisted or queued: the test runs it on a thread of its own so that it can call
        // abort() meanwhile.
        auto task = std::make_unique<EmailTask>(alarm());
        EmailTask* const running = task.get();
        std::thread worker([&] { running->execute(); });
        // Once the connection waits in the backlog the transfer runs; the abort ends it.
        pollfd waiting{listener, POLLIN, 0};
        // A listening socket becomes readable when a connection waits to be accepted. The kernel
        // completes the connection without accept, so the client is left waiting for the greeting.
        CHECK_EQUAL(1, ::poll(&waiting, 1, static_cast<int>(dvr::testing::patience.count())));
        task->abort();
        // The status is read only after the join, when execute() has returned. The task object
        // must live until then, since the thread uses it through a plain pointer.
        worker.join();
        // libcurl's text for a transfer stopped from its callback contains this word.
        CHECK(status().find("callback") != std::string::npos);
        ::close(listener);
    }

    TEST_FIXTURE(MailSettings, WithoutRecipientsOrSchedulerNothingIsSent)
    {
        set.setSn("email_defaultrcpt", UString::fromUTF8(" , "));
        REQUIRE CHECK(sendAndWait(alarm()));
        CHECK_EQUAL("Not sent: the mail has no recipients.", status());

        // Covers the fixture's scheduler with none until the end of the test.
        objects_fixture::InstalledCoreServices<objects_fixture::SchedulerFake> const none(nullptr);
        set.setSn("email_status", UString());
        dvr::sendEmail(alarm());
        // No wait is needed: without a scheduler the status is written before sendEmail returns.
        CHECK_EQUAL("Not sent: the recorder is not ready to send emails.", status());
    }

} // SUITE(SendEmail)
