// Throughput and processor time of a TLS stream through the connection's TLS filter over loopback,
// beside the plain TCP stream of the same bytes through the same connection classes.
//
// Usage: bench_tls_stream [megabytes]   (default 256) A server thread in this process accepts one
// connection, optionally puts the TLS filter on it (its handshake runs inside its first receive),
// waits for the client's go byte and then sends the amount in 64 KiB writes and closes. The client
// reads into a 64 KiB buffer, taking what has arrived each time. Each way is the best of three
// rounds; it prints MB/s and processor ms of the reading and of the sending thread, and the TLS
// share of the plain rate. The key and certificate are made once in a temporary folder.
#include "tls_stream.h"

#include "network/server_certificate.h"

#include <wx/init.h>
#include <wx/log.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::chunkBytes;
using bench::Figures;

template <typename Read> Figures bestOfThree(Read&& read)
{
    Figures best;
    for (int round = 0; round < 3; ++round) {
        Figures const figures = read();
        if (round == 0 || figures.rate() > best.rate())
            best = figures;
    }
    return best;
}

void print(char const* what, Figures const& figures)
{
    std::printf("%-30s %8.1f MB in %6.3f s  %8.1f MB/s  cpu reader %8.1f ms  sender %8.1f ms\n", what,
                figures.bytes / 1e6, figures.seconds, figures.rate(), figures.readerCpuMs, figures.senderCpuMs);
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer const framework;
    wxLog::SetLogLevel(wxLOG_Warning);
    std::size_t const megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    std::size_t const total = megabytes * 1000 * 1000 / chunkBytes * chunkBytes;

    char folderTemplate[] = "/tmp/bench_tls_XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string const credentials = std::string(folderTemplate) + "/server.pem";
    generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(credentials));

    Figures const plain = bestOfThree([&] { return bench::stream(credentials, false, total); });
    Figures const tls = bestOfThree([&] { return bench::stream(credentials, true, total); });
    std::filesystem::remove_all(folderTemplate);

    print("plain TCP, our connection", plain);
    print("TLS filter (Botan)", tls);
    double const ratio = plain.rate() > 0 ? tls.rate() / plain.rate() : 0;
    std::printf("TLS / plain rate: %.2f%s\n", ratio,
                tls.bytes < total || plain.bytes < total ? "  [a stream stopped early]" : "");
    return 0;
}
