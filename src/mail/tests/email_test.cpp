// Outgoing mail: the message text, the default header, and the queued send against a loopback SMTP
// peer with the per-minute limit and the status line.
#include "mail/email.h"

#include "mail/mail_services.h"
#include "objects/tests/core_services_fake.h"
#include "objects/setting_set.h"
#include "runtime/task_scheduler.h"
#include "testing/eventually.h"
#include "tools/base64.h"

#include <UnitTest++/UnitTestPP.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

// The tests run against an in-memory setting set instead of a core. Message text is checked
// directly on the string that generate() returns. Sending is checked in two steps: sendEmail
// answers whether the mail was queued, and the outcome appears later in the "email_status"
// setting, written while the scheduler's worker runs. Tests therefore empty that setting first,
// send, and then wait for new text before looking at what the loopback peer received.
SUITE(Email)
{

using dvr::UString;

// Mail sending's services: the given settings, no unscrambling of stored passwords.
class SettingsOnly final : public dvr::MailServices {
public:
    explicit SettingsOnly(dvrSettingSet& settings) : m_settings(settings) {}
    dvrSettingSet* mailSettings() override { return &m_settings; }
    // These tests leave the user name and password settings empty, so no decrypted password is
    // needed.
    std::optional<UString> decryptPassword(UString const&) override { return std::nullopt; }

private:
    // Only a reference is kept, so the setting set has to outlive this object.
    dvrSettingSet& m_settings;
    // Declared after m_settings, so the reference is bound before this object is handed out as the
    // service.
    dvr::ScopedService<dvr::MailServices> const m_installed{this};
};

// The mail settings as the global schema declares them, installed as mail sending's settings while
// it lives (in a program without a core).
struct MailSettings {
    MailSettings()
    {
        // The text settings start empty, which the tests use as a state of its own: an empty
        // "email_smtpserver" means no server is configured.
        for (char const* key : {"email_smtpserver", "email_security", "email_username", "email_password",
                                "email_from", "email_defaultrcpt", "email_status"})
            set.add(UString::fromUTF8(key), UString(), UString(), {DVR_TEXT, DVR_VALUE_STRING});
        for (char const* key : {"email_smtpserverport", "email_max60s", "email_max60min"})
            set.add(UString::fromUTF8(key), UString(), UString(), {DVR_NUMBER, DVR_VALUE_INT});
        set.setIn("email_smtpserverport", 25);
        // Both limits leave room for a test that sends a single mail; the limit test lowers this
        // one to 1.
        set.setIn("email_max60s", 4);
        set.setIn("email_max60min", 60);
        set.setSn("email_from", "Recorder <recorder@example.com>");
        set.setSn("email_defaultrcpt", "guard@example.com, office@example.com");
    }

    objects_fixture::WithoutCore withoutCore;
    dvrSettingSet set;
    // Must stay below set: it refers to set, and members are destroyed in reverse order, so it
    // goes first.
    SettingsOnly services{set};
};

// A minimal SMTP server on a loopback port: accepts every sender and recipient and keeps what each
// mail transaction carried. Serves one connection at a time until destroyed.
class LoopbackSmtpPeer {
public:
    LoopbackSmtpPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, which makes bind choose a free one; getsockname then reads the
        // chosen port back, in network byte order.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listener, 4);
        // Started last, when the listening socket and the port are already set. A client that
        // connects before the first accept waits in the backlog.
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackSmtpPeer()
    {
        // The flag is set first so that the loop ends after the current conversation, and the
        // shutdown wakes a thread blocked in accept. The join still waits for an open
        // conversation, which ends only when the client quits or disconnects.
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }

    int port() const { return m_port; }
    std::vector<std::string> mails() const
    {
        // The server thread may be appending a mail, so the caller gets a copy made under the
        // lock.
        std::lock_guard<std::mutex> const lock(m_lock);
        return m_mails;
    }

private:
    void serve()
    {
        while (!m_stop) {
            int const connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            converse(connection);
            ::close(connection);
        }
    }

    // MSG_NOSIGNAL keeps a client that has already disconnected from killing the test program with
    // SIGPIPE.
    static void reply(int connection, std::string const& text) { ::send(connection, text.data(), text.size(), MSG_NOSIGNAL); }

    void converse(int connection)
    {
        // In SMTP the server speaks first; the client sends nothing until it has this greeting.
        reply(connection, "220 loopback ESMTP\r\n");
        // TCP keeps no line boundaries, so a read may end in the middle of a line. After "DATA\r"
        // nothing is handled until the "\n" arrives with a later read.
        std::string buffer;
        std::string transaction;
        bool inData = false;
        char chunk[4096];
        for (;;) {
            ssize_t const got = ::recv(connection, chunk, sizeof chunk, 0);
            // Zero means the client closed, a negative value an error. An unfinished transaction
            // is dropped and never shows up in mails().
            if (got <= 0)
                return;
            buffer.append(chunk, static_cast<std::size_t>(got));
            std::size_t end;
            while ((end = buffer.find("\r\n")) != std::string::npos) {
                std::string const line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                // Tested before the commands, so a message line that reads "QUIT" is kept as text.
                if (inData) {
                    if (line == ".") {
                        inData = false;
                        std::lock_guard<std::mutex> const lock(m_lock);
                        // Stored before the 250 reply, so once the sender reports success the mail
                        // is already visible in mails().
                        m_mails.push_back(transaction);
                        reply(connection, "250 queued\r\n");
                    } else {
                        // Line ends become a bare "\n", which is the form the tests search for.
                        transaction += line + "\n";
                    }
                } else if (line.rfind("EHLO", 0) == 0 || line.rfind("HELO", 0) == 0) {
                    // No extensions are announced, so the client is offered neither a login nor
                    // STARTTLS.
                    reply(connection, "250 loopback\r\n");
                } else if (line.rfind("MAIL FROM:", 0) == 0) {
                    // Assigned, not appended: a new sender line starts the record afresh.
                    transaction = line + "\n";
                    reply(connection, "250 ok\r\n");
                } else if (line.rfind("RCPT TO:", 0) == 0) {
                    transaction += line + "\n";
                    reply(connection, "250 ok\r\n");
                } else if (line == "DATA") {
                    inData = true;
                    reply(connection, "354 go on\r\n");
                } else if (line == "QUIT") {
                    reply(connection, "221 bye\r\n");
                    return;
                } else {
                    reply(connection, "250 ok\r\n");
                }
            }
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<std::string> m_mails;
    std::thread m_thread;
};

// A task scheduler installed as the core's for the test's duration; taken away before it goes.
struct Scheduler {
    ~Scheduler()
    {
        // Withdrawn before destroy(), so the core services no longer offer a scheduler that is
        // shutting down.
        installed.reset();
        scheduler->destroy();
    }
    dvr::TaskScheduler* scheduler = new dvr::TaskScheduler(1);
    // Initialised from the pointer above, so it has to be declared after it.
    std::optional<objects_fixture::InstalledCoreServices<objects_fixture::SchedulerFake>> installed{std::in_place, scheduler};
};

TEST_FIXTURE(MailSettings, DefaultHeaderTakesSenderAndDefaultRecipients)
{
    dvr::EmailHeader const byDefault = dvr::generateDefaultEmailHeader("Alarm", UString());
    CHECK_EQUAL("Recorder <recorder@example.com>", byDefault.from.getUTF8());
    CHECK_EQUAL("guard@example.com, office@example.com", byDefault.recipients.getUTF8());
    CHECK_EQUAL("Alarm", byDefault.subject.getUTF8());
    // Recipients given by the caller replace the default list; they are not added to it.
    CHECK_EQUAL("boss@example.com", dvr::generateDefaultEmailHeader("Alarm", "boss@example.com").recipients.getUTF8());
}

TEST(MessageTextPlainAndWithAttachments)
{
    dvr::EmailHeader header{"a@example.com", "b@example.com", UString::fromUTF8("Caf\xC3\xA9\nBcc: x@example.com")};
    dvr::EmailMessage message(header, "Hello");
    std::string const plain = message.generate();
    // A subject with other than plain ASCII is encoded, so no line break can add a header.
    CHECK(plain.find("Subject: =?UTF-8?B?") != std::string::npos);
    CHECK(plain.find("\r\nBcc:") == std::string::npos);
    CHECK(plain.find("Content-Type: text/plain; charset=UTF-8\r\n") != std::string::npos);
    // The empty line ends the headers, and "SGVsbG8=" is "Hello" in Base64.
    CHECK(plain.find("\r\n\r\nSGVsbG8=\r\n") != std::string::npos);
    CHECK(plain.find("multipart") == std::string::npos);

    // The zero byte shows that the picture is taken by its length and not as a C string.
    unsigned char const picture[] = {0xFF, 0xD8, 0x00, 0x01};
    message.addAttachment(dvr::EmailAttachment("camera 1.jpg", picture, sizeof picture, "image/jpeg"));
    std::string const mixed = message.generate();
    CHECK(mixed.find("Content-Type: multipart/mixed; boundary=") != std::string::npos);
    CHECK(mixed.find("Content-Type: image/jpeg; name=\"camera 1.jpg\"") != std::string::npos);
    CHECK(mixed.find(dvr::base64encode(picture, sizeof picture)) != std::string::npos);
    // The search starts four characters before the end, so it matches only if the closing
    // boundary's "--" and line break are the very last text.
    CHECK(mixed.find("--\r\n", mixed.size() - 4) != std::string::npos);
}

TEST_FIXTURE(MailSettings, WithoutSchedulerOrServerNothingIsSent)
{
    dvr::EmailMessage const message(dvr::generateDefaultEmailHeader("Alarm", UString()), "text");
    // With no scheduler the call itself fails and the status is already written when it returns.
    CHECK(!dvr::sendEmail(message));
    CHECK(set.getS("email_status").getUTF8().find("Not sent") != std::string::npos);

    Scheduler scheduler;
    set.setSn("email_status", UString());
    // True means only that the mail was queued; the missing server is noticed when the task runs.
    CHECK(dvr::sendEmail(message));
    CHECK(eventually([this] { return !set.getS("email_status").empty(); }));
    CHECK(set.getS("email_status").getUTF8().find("no outgoing mail server") != std::string::npos);
}

TEST_FIXTURE(MailSettings, SendsOverSmtpWithinTheLimitPerMinute)
{
    // Declared before the scheduler and so destroyed after it, which keeps the server there while
    // the worker finishes.
    LoopbackSmtpPeer peer;
    Scheduler scheduler;
    set.setSn("email_smtpserver", "127.0.0.1");
    set.setIn("email_smtpserverport", peer.port());
    set.setIn("email_max60s", 1);

    dvr::EmailMessage const message(dvr::generateDefaultEmailHeader("Alarm", UString()), "Motion at the gate");
    CHECK(dvr::sendEmail(message));
    CHECK(eventually([this] { return set.getS("email_status").getUTF8().find("sent to") != std::string::npos; }));
    std::vector<std::string> const mails = peer.mails();
    CHECK_EQUAL(1u, mails.size());
    // CHECK_EQUAL lets the test go on after a failure, so an empty list must not be indexed.
    if (!mails.empty()) {
        CHECK(mails[0].find("MAIL FROM:<recorder@example.com>") != std::string::npos);
        CHECK(mails[0].find("RCPT TO:<guard@example.com>\nRCPT TO:<office@example.com>") != std::string::npos);
        CHECK(mails[0].find("Subject: Alarm") != std::string::npos);
    }

    // A second mail within the same minute is over the limit of one.
    set.setSn("email_status", UString());
    // Still queued: the limit is applied by the task, so the refusal shows only in the status.
    CHECK(dvr::sendEmail(message));
    CHECK(eventually([this] { return !set.getS("email_status").empty(); }));
    CHECK(set.getS("email_status").getUTF8().find("more than 1 emails in one minute") != std::string::npos);
    CHECK_EQUAL(1u, peer.mails().size());
}

} // SUITE(Email)
