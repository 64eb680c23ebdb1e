// Mail on the daemon, with Debian's aiosmtpd as the mail server and python's smtplib as a camera that
// mails its alarms (src/mail/tests/data/smtp_peer.py, src/mail/receiver/tests/data/camera_mail.py):
// - five rules mail the picture of a camera of the local GStreamer source when it sees motion: the
//   mails parse, their JPEG decodes to the camera's size, and the fifth in the minute is refused by
//   the minute's limit of four with its log line;
// - the SMTP alarm receiver device takes a camera's alarm mails: each subject is one system error,
//   which the system errors dialog lists (a second mail of a subject updates its row);
// - "Send test email" pressed on the settings page against a server that offers STARTTLS with a
//   self-signed certificate: the certificate is refused, the email status shows libcurl's error and
//   no mail leaves.
#include "browser_script.h"
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include "mail/tests/smtp_peer.h"
#include "network/tests/local_rtsp_source.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <filesystem>
#include <string>

using namespace std::chrono_literals;

namespace {

std::string const camera = "c0000000-0000-4000-8000-0000000000e1";
std::string const receiver = "c0000000-0000-4000-8000-0000000000e2";
std::string const webServer = "c0000000-0000-4000-8000-0000000000e3";
std::string const admin = "c0000000-0000-4000-8000-0000000000e4";

// The lines of an administrator alice and of the web server on the port, which asks for a login.
std::string webLines(int port)
{
    std::string lines;
    for (std::string const& line :
         {std::string("set global global converteduserstogroups int 1"), "adduser " + admin + " Op3n-Sesame",
          "set user " + admin + " loginname string alice", "adddevice httpserver " + webServer,
          "set device " + webServer + " protocols int 1", "set device " + webServer + " requireauth int 1",
          "set device " + webServer + " port int " + std::to_string(port)})
        lines += line + "\n";
    return lines;
}

// The mail server's lines: the server on loopback at the port, and the sender.
std::string mailServerLines(int port)
{
    return "set global global email_smtpserver string 127.0.0.1\nset global global email_smtpserverport int " +
           std::to_string(port) + "\nset global global email_from string recorder@site.example\n";
}

std::filesystem::path screenshotFolder(std::string const& name)
{
    std::filesystem::path const folder = std::filesystem::path(VORELT_MAIL_SCREENSHOTS) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A rule that mails the camera's picture while the camera sees motion, at any hour.
std::string motionMailRule(int n)
{
    std::string const name = "Mail" + std::to_string(n);
    return "addrule " + name + "\naddrulenode " + name + " 4 0 0 0 " + std::string(168, 'A') + "\naddrulenode " + name +
           " 9 0 0 0 " + camera + "\naddrulenode " + name + " 30 0 0 0 email cameras=[" + camera +
           "] message=Motion recipients=[ops%40site.example] subject=Motion%20" + std::to_string(n) + "\n";
}

} // namespace

SUITE(DaemonMail)
{
    TEST(RulesMailPicturesWithinTheMinutesLimitAndCamerasMailAlarmsThatBecomeSystemErrors)
    {
        dvr::testing::LocalRtspSource source("none", 0, "admin", "secret", false, 300);
        if (!source.missing().empty()) {
            std::printf("Daemon mail test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        mail_test::SmtpPeer server({}, 300);
        REQUIRE CHECK(server.port() > 0);
        int const receiverPort = dvr::e2e::freeLoopbackPort();
        int const webPort = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(receiverPort > 0 && webPort > 0 && receiverPort != webPort);

        dvr::e2e::DaemonHome home;
        std::string settings = dvr::e2e::recordingSpaceLines() +
                               dvr::e2e::localRtspCameraLines({.id = camera, .port = source.port()}) +
                               webLines(webPort) + mailServerLines(server.port()) + "adddevice smtpserver " + receiver +
                               "\nset device " + receiver + " port int " + std::to_string(receiverPort) + "\n";
        for (int n = 1; n <= 5; ++n)
            settings += motionMailRule(n);
        REQUIRE CHECK(home.writeSettings(settings));

        dvr::e2e::DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), dvr::e2e::startedLine, 120s));

        // Four mails in the minute, the fifth refused with its log line.
        CHECK(daemon.waitForFile(daemon.logFile(), "emails sent within 1 minute; sending cancelled.", 120s));
        CHECK(dvr::testing::eventually(
            "four mails", [&] { return server.mailCount() >= 4; }, 60s));
        CHECK_EQUAL(4, server.mailCount());
        for (int n = 1; n <= 4; ++n) {
            std::optional<Json::Value> const mail = server.mail(n);
            REQUIRE CHECK(mail.has_value());
            CHECK_EQUAL("recorder@site.example", (*mail)["mail_from"].asString());
            CHECK_EQUAL("ops@site.example", (*mail)["rcpt_tos"][0].asString());
            CHECK((*mail)["headers"]["Subject"].asString().starts_with("Motion "));
            REQUIRE CHECK_EQUAL(1u, (*mail)["attachments"].size());
            Json::Value const& picture = (*mail)["attachments"][0];
            CHECK_EQUAL(camera + ".jpg", picture["filename"].asString());
            CHECK_EQUAL("image/jpeg", picture["type"].asString());
            std::string const size = dvr::e2e::shellOutput(
                "ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + picture["path"].asString() + "'",
                30);
            CHECK_EQUAL("320,240\n", size);
        }

        // A camera mails two alarms, one of them twice: two system errors, listed in the dialog.
        REQUIRE CHECK(dvr::e2e::waitForListener(receiverPort, 30s));
        int status = -1;
        std::string const replies =
            dvr::e2e::shellOutput(std::string("python3 ") + VORELT_CAMERA_MAIL_SCRIPT + " " +
                                      std::to_string(receiverPort) + " 'Gate opened' 'Door 1' 'Door 2' 'Door 1'",
                                  60, &status);
        CHECK_EQUAL("250\n250\n250\n", replies);
        CHECK_EQUAL(0, status);
        REQUIRE CHECK(dvr::e2e::waitForListener(webPort, 30s));
        std::filesystem::path const screenshots = screenshotFolder("alarms");
        Json::Value const result =
            dvr::e2e::browserResult("mail.js",
                                    "errors " + std::to_string(webPort) + " alice Op3n-Sesame '" +
                                        screenshots.string() + "' 'Door 2: Gate opened'",
                                    120);
        int door1 = 0;
        int door2 = 0;
        for (Json::Value const& row : result["rows"]) {
            std::string const text = row.size() > 1 ? row[1].asString() : std::string();
            door1 += text.find("Door 1: Gate opened") != std::string::npos ? 1 : 0;
            door2 += text.find("Door 2: Gate opened") != std::string::npos ? 1 : 0;
        }
        CHECK_EQUAL(1, door1);
        CHECK_EQUAL(1, door2);
        CHECK(std::filesystem::exists(screenshots / "system-errors.png"));

        CHECK(!daemon.ended());
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());
    }

    TEST(AServersSelfSignedCertificateIsRefusedAndTheEmailStatusSaysWhy)
    {
        dvr::testing::TempFolder keys;
        REQUIRE CHECK(dvr::e2e::runShell(
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
            (keys.path() / "key.pem").string() + "' -out '" + (keys.path() / "cert.pem").string() + "' 2>/dev/null"));
        mail_test::SmtpPeer server({"--tls", (keys.path() / "cert.pem").string(), (keys.path() / "key.pem").string()});
        REQUIRE CHECK(server.port() > 0);
        int const webPort = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(webPort > 0);
        dvr::e2e::DaemonHome home;
        REQUIRE CHECK(home.writeSettings(dvr::e2e::recordingSpaceLines() + webLines(webPort) +
                                         mailServerLines(server.port()) +
                                         "set global global email_security string STARTTLS\n"
                                         "set global global email_defaultrcpt string ops@site.example\n"));
        dvr::e2e::DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), dvr::e2e::startedLine, 120s));
        REQUIRE CHECK(dvr::e2e::waitForListener(webPort, 30s));

        std::filesystem::path const screenshots = screenshotFolder("certificate");
        Json::Value const result = dvr::e2e::browserResult(
            "mail.js", "test " + std::to_string(webPort) + " alice Op3n-Sesame '" + screenshots.string() + "'", 120);
        std::string const status = result["status"].asString();
        CHECK(status.find("certificate") != std::string::npos || status.find("SSL") != std::string::npos);
        CHECK(status != "Mail sent");
        CHECK_EQUAL(0, server.mailCount());
        CHECK(std::filesystem::exists(screenshots / "mail-status.png"));

        CHECK(!daemon.ended());
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());
    }
}
