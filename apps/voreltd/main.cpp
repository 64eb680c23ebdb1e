// Entry point of the recorder daemon.
#include "app/argument_checks.h"
#include "app/language.h"

#include <wx/init.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Arguments that are not UTF-8 are noted first: the start-up refuses them with the usage text and
// status 1, without detaching. With "-D" as the first argument the process detaches: the parent ends
// with status 0 and the child, its standard streams on /dev/null, carries on with every argument
// ("-D" included, which the option parser accepts). The locale comes from the environment, with a
// UTF-8 character type in any case, before any text is converted. Then the framework creates and
// runs the application object; its result is the exit status (255 when the initialisation failed).
int main(int argc, char** argv)
{
    dvr::noteRawArguments(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "-D") == 0 && dvr::argumentsNotUtf8().empty()) {
        errno = 0;
        pid_t const child = ::fork();
        if (child < 0) {
            std::perror("Could not start video recorder -- fork failed");
            return 1;
        }
        if (child > 0)
            return 0;
        int const null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
    }
    std::setlocale(LC_ALL, "");
    dvr::ensureUtf8CharacterType();
    return wxEntry(argc, argv);
}
