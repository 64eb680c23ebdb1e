// Entry point of the recorder daemon.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int)
{
    stopRequested = 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("voreltd %s\n", VORELT_VERSION);
        return 0;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::printf("voreltd %s running; stop with Ctrl-C\n", VORELT_VERSION);
    std::fflush(stdout);
    while (!stopRequested)
        pause();
    return 0;
}
