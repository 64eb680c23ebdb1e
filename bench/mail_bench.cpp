// Mail in and out on loopback, each beside python's own mail tools in the same run
// (bench/mail_peers.py, Debian's python3 with aiosmtpd):
// - the SMTP alarm receiver taking 1,000 alarm mails from 10 senders at once, beside aiosmtpd parsing
//   the same mails: processor time per mail and the ratio (goal: at most 2), mails lost (goal: none);
// - 100 alarm mails with a camera picture each sent to aiosmtpd through the mail sending task, beside
//   python's smtplib sending the same mails one after another: time per mail and the ratio (goal: at
//   most 1.5), and the processor time per mail of each.
#include "devices/tests/device_services_fake.h"
#include "mail/email_message.h"
#include "mail/email_message_headers.h"
#include "mail/mail_services.h"
#include "mail/receiver/device_smtpserver.h"
#include "mail/send_email.h"
#include "objects/entity_manager.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/mutex.h"
#include "runtime/task_scheduler.h"
#include "testing/temp_folder.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <wx/init.h>

namespace {

using dvr::UString;

constexpr int sc_alarmMails = 1000;
constexpr int sc_senders = 10;
constexpr int sc_pictureMails = 100;
std::string const sc_peers = VORELT_BENCH_DIR "/mail_peers.py";

// `who` is passed to getrusage: RUSAGE_SELF covers the threads of this process, RUSAGE_CHILDREN
// only children that have ended and been waited for. A child still running, such as the sink, adds
// nothing to the latter.
double processCpuMs(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    // Seconds and microseconds both become ms: 2 s and 500,000 us give 2000 + 500 = 2500.
    auto const ms = [](timeval const& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The processor time of another process so far, from /proc, in ms.
double cpuMsOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the program's name in parentheses and may itself hold spaces or
    // parentheses, so the text is cut behind the last ')' and the space after it. The first word
    // left is field 3, which is why the count below starts there.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // Fields 14 and 15 are the user and system time in clock ticks; at 100 ticks per second, 250
    // ticks come out as 2500 ms, in steps of 10 ms.
    for (int index = 3; fields >> field && index <= 15; ++index)
        if (index == 14 || index == 15)
            ticks += std::stod(field);
    return ticks * 1e3 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Runs the command through the shell and returns what it wrote to stdout, or an empty string when
// it could not be started. pclose waits for the command, so its processor time is part of
// RUSAGE_CHILDREN by the time this returns.
std::string run(std::string const& command)
{
    std::string output;
    if (FILE* const pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        ::pclose(pipe);
    }
    return output;
}

// aiosmtpd as the reference server, counting the mails it parsed into a file; ends with the object.
class Sink {
public:
    // Starts the script with its stdin and stdout on pipes and blocks until it writes its port.
    // Any failure on the way leaves m_port at 0, which main() tests.
    Sink() : m_countFile(m_folder.path() / "count")
    {
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0)
            return;
        m_pid = ::fork();
        // The child closes its copies of the parent's pipe ends. If it kept the write end of its
        // own stdin, it would never see end of file there when the parent closes its end.
        if (m_pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::close(input[1]);
            ::close(output[0]);
            ::execl("/usr/bin/python3", "python3", "-W", "ignore", sc_peers.c_str(), "sink", m_countFile.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        // Kept open for the object's whole life, since closing it is how the destructor tells the
        // child to stop.
        m_input = input[1];
        char buffer[32] = {};
        // The parent's copy of the write end is closed by now, so a child that exits without a
        // word ends this read with 0 instead of leaving it blocked. The byte held back keeps the
        // text terminated for atoi.
        ssize_t const got = ::read(output[0], buffer, sizeof buffer - 1);
        ::close(output[0]);
        m_port = got > 0 ? std::atoi(buffer) : 0;
    }
    ~Sink()
    {
        // Closing comes before the wait: the child gets end of file on its stdin, and waitpid then
        // blocks until it has exited.
        if (m_input >= 0)
            ::close(m_input);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    // Reads the file anew on each call and gives 0 while it is missing or empty. The count runs on
    // over the whole program, so callers take a start value and work with the difference.
    int taken() const
    {
        std::ifstream in(m_countFile);
        int count = 0;
        in >> count;
        return count;
    }

private:
    // Declared before m_countFile, whose initializer needs the folder's path.
    dvr::testing::TempFolder m_folder;
    std::filesystem::path m_countFile;
    pid_t m_pid = -1;
    int m_input = -1;
    int m_port = 0;
};

struct Senders {
    int taken = 0;
    double seconds = 0;
};

// Blocks until the senders are done. A run that prints nothing leaves both figures at 0, so all
// the mails then show as lost.
Senders sendAlarms(int port)
{
    Senders result;
    std::istringstream(run("/usr/bin/python3 -W ignore " + sc_peers + " senders " + std::to_string(port) + " " +
                           std::to_string(sc_alarmMails) + " " + std::to_string(sc_senders))) >>
        result.taken >> result.seconds;
    return result;
}

// The receiver's part: its processor time is this process's while the senders run elsewhere.
void receiving(Sink const& sink)
{
    objects_fixture::WithoutCore noCore;
    dvr::Installed<dvr::DeviceServices, devices_fixture::DeviceServicesFake> services;
    dvrEntityManager manager;
    dvrEntityManager* previous = nullptr;
    {
        // The global is swapped under its mutex; `previous` is put back at the end, before the
        // local manager is destroyed.
        dvrMutexLocker lock(g_entityManagerMutex);
        previous = g_entityManager;
        g_entityManager = &manager;
    }
    dvr::Device_smtpserver::setBindHost(dvr::US("127.0.0.1"));
    {
        // The inner block destroys the device while `manager` is still the global one.
        dvr::Device_smtpserver device;
        device.getSettingSet()->setIn(dvr::US("port"), 0);
        device.init();
        // Waits up to about 10 s for the device to report a port other than the 0 it was given, as
        // the senders need the real one.
        for (int wait = 0; wait < 1000 && device.port() == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        double const before = processCpuMs(RUSAGE_SELF);
        Senders const ours = sendAlarms(device.port());
        double const ownMs = processCpuMs(RUSAGE_SELF) - before;

        double const sinkBefore = cpuMsOf(sink.pid());
        int const sinkStart = sink.taken();
        Senders const reference = sendAlarms(sink.port());
        // The senders may finish before the sink has written its last count, so this waits, for
        // about 10 s at most, until the count catches up and the parsing is in the processor time
        // read next.
        for (int wait = 0; wait < 1000 && sink.taken() - sinkStart < reference.taken; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        double const sinkMs = cpuMsOf(sink.pid()) - sinkBefore;

        // From ms in all to us per mail: 250 ms over 1,000 mails is 250 us.
        double const ownPerMail = ownMs * 1e3 / sc_alarmMails;
        double const sinkPerMail = sinkMs * 1e3 / sc_alarmMails;
        std::printf("alarm receiver: %d mails from %d senders at once\n", sc_alarmMails, sc_senders);
        std::printf("  %-16s taken %4d lost %4d  %7.1f us CPU/mail  %6.2f s\n", "receiver", ours.taken,
                    sc_alarmMails - ours.taken, ownPerMail, ours.seconds);
        std::printf("  %-16s taken %4d lost %4d  %7.1f us CPU/mail  %6.2f s\n", "aiosmtpd", reference.taken,
                    sc_alarmMails - reference.taken, sinkPerMail, reference.seconds);
        std::printf("  ratio %.2f (goal <= 2.0)%s\n", ownPerMail / sinkPerMail,
                    ours.taken == sc_alarmMails ? "" : "  MAILS LOST");
    }
    // The bind host belongs to the class, not to the device, and would otherwise outlast this
    // part.
    dvr::Device_smtpserver::setBindHost(UString());
    dvrMutexLocker lock(g_entityManagerMutex);
    g_entityManager = previous;
}

// The size is taken under the list's lock but may be out of date as soon as it is returned, so it
// suits polling only.
std::size_t liveMails()
{
    std::lock_guard const lock(EmailTask::s_activeInstancesCS);
    return EmailTask::s_activeInstances.size();
}

// Offers the sending task the benchmark's own settings and no decrypted password. It keeps a
// reference, so the setting set must outlive it.
class SettingsOnly final : public dvr::MailServices {
public:
    explicit SettingsOnly(dvrSettingSet& settings) : m_settings(settings) {}
    dvrSettingSet* mailSettings() override { return &m_settings; }
    std::optional<UString> decryptPassword(UString const&) override { return std::nullopt; }

private:
    dvrSettingSet& m_settings;
    // Last member, so it is set up after m_settings is bound and goes first on destruction.
    dvr::ScopedService<dvr::MailServices> const m_installed{this};
};

// The sending part: the sending task's mails beside smtplib's, both to the same aiosmtpd.
void sending(Sink const& sink)
{
    dvr::testing::TempFolder folder;
    std::string const picture = (folder.path() / "gate.jpg").string();
    run("ffmpeg -v error -f lavfi -i testsrc=size=1280x720 -frames:v 1 -q:v 3 -y '" + picture + "'");
    std::ifstream in(picture, std::ios::binary);
    std::string const jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The result of ffmpeg is not looked at above; a missing or failed ffmpeg shows here as an
    // empty picture.
    if (jpeg.empty()) {
        std::printf("sending: no picture (is ffmpeg installed?)\n");
        return;
    }

    dvrSettingSet set;
    for (char const* key : {"email_smtpserver", "email_security", "email_username", "email_password", "email_from",
                            "email_defaultrcpt", "email_status"})
        set.add(UString::fromUTF8(key), UString(), UString(), {DVR_TEXT, DVR_VALUE_STRING});
    for (char const* key : {"email_smtpserverport", "email_max60s", "email_max60min"})
        set.add(UString::fromUTF8(key), UString(), UString(), {DVR_NUMBER, DVR_VALUE_INT});
    set.setIn("email_smtpserverport", sink.port());
    // This value and the next lie above the 100 mails of the run.
    set.setIn("email_max60s", 180);
    set.setIn("email_max60min", 7200);
    set.setSn("email_smtpserver", UString::fromUTF8("127.0.0.1"));
    set.setSn("email_from", UString::fromUTF8("recorder@site.example"));
    set.setSn("email_defaultrcpt", UString::fromUTF8("guard@site.example"));
    resetEmailLimiters();
    SettingsOnly services(set);
    // Ended by destroy() at the bottom, after the block whose installed services refer to it has
    // closed.
    auto* const scheduler = new dvr::TaskScheduler(4);
    {
        objects_fixture::InstalledCoreServices<objects_fixture::SchedulerFake> installed(scheduler);
        int const start = sink.taken();
        double const cpuBefore = processCpuMs(RUSAGE_SELF);
        auto const started = std::chrono::steady_clock::now();
        for (int n = 0; n < sc_pictureMails; ++n) {
            dvr::EmailMessage message(
                dvr::generateDefaultEmailHeader(UString::fromUTF8("Alarm " + std::to_string(n)), UString()),
                UString::fromUTF8("Motion in zone " + std::to_string(n % 8)));
            message.addAttachment(dvr::EmailAttachment(UString::fromUTF8("gate.jpg"), jpeg.data(),
                                                       static_cast<std::uint32_t>(jpeg.size()),
                                                       UString::fromUTF8("image/jpeg")));
            // At most six mails are live at once, a seventh aborting the oldest: the bench keeps
            // below that, as a recorder's alarms at their limits do.
            while (liveMails() >= dvr::maxLiveEmailTasks - 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            dvr::sendEmail(message);
        }
        // The clock runs until the sink has counted the mails, not just until the last sendEmail
        // returns; a lost mail makes this run to its limit of at least 60 s.
        for (int wait = 0; wait < 60000 && sink.taken() - start < sc_pictureMails; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double const ownSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        double const ownCpu = processCpuMs(RUSAGE_SELF) - cpuBefore;
        int const ownTaken = sink.taken() - start;

        int const referenceStart = sink.taken();
        // The sink is still running and not waited for, so the difference holds the smtplib
        // command alone, its shell and interpreter start included. The seconds, in contrast, are
        // those the script prints.
        double const childBefore = processCpuMs(RUSAGE_CHILDREN);
        double const referenceSeconds =
            std::atof(run("/usr/bin/python3 -W ignore " + sc_peers + " smtplib " + std::to_string(sink.port()) + " " +
                          std::to_string(sc_pictureMails) + " '" + picture + "'")
                          .c_str());
        double const referenceCpu = processCpuMs(RUSAGE_CHILDREN) - childBefore;
        // Outside the timed span: it only lets the sink's count settle before it is printed.
        for (int wait = 0; wait < 10000 && sink.taken() - referenceStart < sc_pictureMails; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        std::printf("sending: %d mails with a %zu-byte picture each\n", sc_pictureMails, jpeg.size());
        std::printf("  %-16s taken %4d  %7.2f ms/mail  %7.2f ms CPU/mail\n", "sending task", ownTaken,
                    ownSeconds * 1e3 / sc_pictureMails, ownCpu / sc_pictureMails);
        std::printf("  %-16s taken %4d  %7.2f ms/mail  %7.2f ms CPU/mail\n", "smtplib", sink.taken() - referenceStart,
                    referenceSeconds * 1e3 / sc_pictureMails, referenceCpu / sc_pictureMails);
        // Compares elapsed time, not processor time: 0.6 s against 0.5 s gives 1.20.
        std::printf("  ratio %.2f (goal <= 1.5)\n", ownSeconds / referenceSeconds);
    }
    scheduler->destroy();
}

} // namespace

// SIGPIPE is ignored first, so that writing to a connection the peer has closed returns an error
// instead of ending the program. Both parts then use the same sink, one after the other, so
// neither adds load to the other's figures.
int main()
{
    ::signal(SIGPIPE, SIG_IGN);
    wxInitializer framework;
    Sink const sink;
    if (sink.port() <= 0) {
        std::printf("mail bench: aiosmtpd did not start (python3-aiosmtpd installed?)\n");
        return 1;
    }
    receiving(sink);
    sending(sink);
    return 0;
}
