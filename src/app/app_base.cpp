// The build-independent start-up sequence, command line, external watchdog program and shut-down.
#include "app/app_base.h"

#include "app/application.h"
#include "app/argument_checks.h"
#include "app/build_info.h"
#include "app/globals.h"
#include "app/instance_lock.h"
#include "app/language.h"
#include "app/log_file.h"
#include "app/ok_thread.h"
#include "app/service_installation.h"
#include "app/startup_checks.h"
#include "core/core.h"
#include "core/plugins.h"
#include "resources/resources.h"
#include "selfcheck/self_check_options.h"
#include "tools/brand.h"
#include "tools/path.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/snglinst.h>
#include <wx/stdpaths.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

DVR_base* DVR_base::s_instance = nullptr;

namespace {

std::time_t const s_startTimestamp = std::time(nullptr);

// The exit kind of the core, 0 without a core.
int coreExitKind()
{
    return g_core ? static_cast<int>(g_core->whatKindOfExit()) : 0;
}

void buildAndParse(std::unique_ptr<wxCmdLineParser>& parser)
{
    wxAppConsole* const app = wxAppConsole::GetInstance();
    if (app != nullptr)
        parser = std::make_unique<wxCmdLineParser>(app->argc, app->argv);
    else
        parser = std::make_unique<wxCmdLineParser>();
    parser->AddSwitch("v", "version");
    parser->AddSwitch("h", "help", _("This help"), wxCMD_LINE_OPTION_HELP);
    parser->AddSwitch(wxEmptyString, "enable-watchdog");
    parser->AddSwitch(wxEmptyString, "disable-watchdog");
    parser->AddOption(wxEmptyString, "signresourceswith");
    parser->AddOption(wxEmptyString, "captureroot", _("The folder that holds the recording spaces, in place of the "
                                                      "installation settings' capture root"));
    addAdditionalGUIorDaemonArguments(*parser);
    parser->AddOption(wxEmptyString, "utdata");
    parser->AddSwitch(wxEmptyString, "tonly");
    parser->AddOption(wxEmptyString, "speedtest");
    // The framework dropped these before the parser saw them; they are bad arguments all the same.
    for (int const position : dvr::argumentsNotUtf8()) {
        std::fprintf(stderr, "Argument %d is not valid UTF-8.\n", position);
        parser->Usage();
        std::exit(1);
    }
    if (parser->Parse(true) != 0)
        std::exit(1);
}

// The option's value when the command line gave it.
std::optional<wxString> optionValue(wxCmdLineParser& parser, char const* name)
{
    wxString value;
    if (!parser.Found(name, &value))
        return std::nullopt;
    return value;
}

} // namespace

std::time_t getStartTimestamp()
{
    return s_startTimestamp;
}

wxCmdLineParser& DVR_base::getCmdLineParser()
{
    static std::unique_ptr<wxCmdLineParser> s_parser;
    static std::once_flag s_once;
    std::call_once(s_once, [] { buildAndParse(s_parser); });
    return *s_parser;
}

bool DVR_base::OnInit_impl(SplashHelper& splash)
{
    // The self-checks already set settings, which issue their lines through the core's services. Kept
    // until the process ends: threads may ask a service until then.
    static std::unique_ptr<dvr::ServiceInstallation>& s_services = *new std::unique_ptr<dvr::ServiceInstallation>;
    if (!installServices(s_services))
        return false;
    wxCmdLineParser& parser = getCmdLineParser();
    resources::File::verifyAll();
    onBeginParsingArguments();

    if (parser.Found("version")) {
        std::printf("%s\n", static_cast<char const*>(getVersionText().utf8_str()));
        std::fflush(stdout);
        std::exit(0);
    }

    // The self-checks and timing runs write their log to standard output.
    wxLog* const previousLog = wxLog::SetActiveTarget(new wxLogStream(&std::cout));
    dvr::SelfCheckOptions checks;
    checks.speedtest = optionValue(parser, "speedtest");
    checks.utdata = optionValue(parser, "utdata");
    checks.tonly = parser.Found("tonly");
    if (checks.utdata && !checks.utdata->empty()) {
        if (std::optional<dvr::UString> const refusal = dvr::selfCheckDataRefusal(*checks.utdata)) {
            std::cout << refusal->getUTF8() << std::endl;
            std::exit(1);
        }
    }
    std::optional<int> const checkStatus = dvr::handleSelfCheckOptions(checks);
    wxLog::FlushActive();
    if (checkStatus) {
        std::cout.flush();
        std::exit(*checkStatus);
    }
    delete wxLog::SetActiveTarget(previousLog);
    // What is logged from now on goes to the log file once it is open; until then warnings and errors
    // also reach the terminal, the folders made and other debugging lines only the file.
    holdLogForLogFile();

    bool startExternalWatchdog = shouldStartWatchdog();
    if (parser.Found("enable-watchdog"))
        startExternalWatchdog = true;
    if (parser.Found("disable-watchdog"))
        startExternalWatchdog = false;

    g_logfile = nullptr;
    std::srand(static_cast<unsigned>(getStartTimestamp()));
    setupLocale();

    if (::geteuid() == 0) {
        wxLogError(_("The VMS must not be run as the super user (%s). Exiting."), "root");
        return false;
    }

    // A recorder that cannot write its log and settings, or that would start without settings it
    // cannot read, stops here rather than run on and write defaults over them.
    std::optional<dvr::UString> problem = prepareFolders();
    if (!problem)
        problem = checkSettingsFiles();
    if (problem) {
        wxLogError("%s", problem->getWX());
        return false;
    }
    if (!setupLogging())
        return false;
    if (!checkSingleInstance())
        return false;

    dvrOKThread::Setup watchdog;
    watchdog.heartbeatFile = getPath(dvrPath::HeartbeatFile).getUTF8();
    watchdog.exitKind = coreExitKind;
    startOkThread(std::move(watchdog));

    pid_t watchdogProgram = 0;
    if (startExternalWatchdog) {
        wxAppConsole* const app = wxAppConsole::GetInstance();
        if (app != nullptr && app->argc > 0)
            watchdogProgram = startWatchdog(app->argv[0]);
    }

    splash.help();
    initGlobals();
    // The global start-up ignores the child-exit signal, so the system reaps the watchdog program when
    // it ends from now on; one that ended before (no program installed) is reaped here, or it would
    // stay a zombie for the recorder's whole life.
    if (watchdogProgram > 0)
        ::waitpid(watchdogProgram, nullptr, WNOHANG);
    splash.destroy();
    return true;
}

int DVR_base::OnExit_impl()
{
    destroyGlobals();
    delete getSIChecker();
    setSIChecker(nullptr);
    directLogToStderr();
    destroyLocale();
    return 1;
}

void DVR_base::OnEventLoopEnter_impl()
{
    // The daemon's main loop never enters the framework's event loop, so this is not called today.
    startPluginWatcher();
}

void DVR_base::OnUnhandledException_impl()
{
    wxLogError("The VMS encountered an unhandled exception, and was forced to quit. :(");
    directLogToStderr();
    std::abort();
}

pid_t startWatchdog(wxString const& startPath)
{
    wxString const start = wxFileName(startPath).GetFullPath();
    wxString const executable = wxStandardPaths::Get().GetExecutablePath();
    wxString const programFolder = executable.BeforeLast('/');
    wxString const executableName = executable.AfterLast('/');
    wxString const product = extractProductFromBinaryName(wxFileName(startPath).GetName());

    wxString program = wxString::Format("%s/%s-wd", programFolder, product);
    if (!wxFileName::FileExists(program))
        program = wxString::Format("%s/../sbin/%s-wd", programFolder, product);

    // Everything the child needs is made before the fork: the child may not allocate.
    std::string const programBytes(program.mb_str());
    std::string const startBytes(start.mb_str());
    std::string const heartbeatBytes(getPath(dvrPath::HeartbeatFile).getWX().mb_str());
    std::string const executableBytes(executableName.mb_str());
    std::string const failure = "execl failed: " + programBytes;

    pid_t const child = ::fork();
    if (child == 0) {
        ::execl(programBytes.c_str(), programBytes.c_str(), startBytes.c_str(), heartbeatBytes.c_str(),
                executableBytes.c_str(), static_cast<char*>(nullptr));
        std::perror(failure.c_str());
        ::_exit(255);
    }
    if (child > 0)
        wxLogVerbose("Command to execute was: %s", program);
    return child;
}
