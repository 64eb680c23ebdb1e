// Throughput and processor time of a TLS stream through the connection's TLS filter over loopback,
// beside the plain TCP stream of the same bytes through the same connection classes.
//
// Usage: bench_tls_stream [megabytes]   (default 256) A server thread in this process accepts one
// connection, optionally puts the TLS filter on it (its handshake runs inside its first receive),
// waits for the client's go byte and then sends the amount in 64 KiB writes and closes. The client
// reads into a 64 KiB buffer, taking what has arrived each time. Each way is the best of three
// rounds; it prints MB/s and processor ms of the reading and of the sending thread, and the TLS
// share of the plain rate. The key and certificate are made once in a temporary folder.
#include "network/network_bsdsockets.h"
#include "network/server_certificate.h"
#include "network/tls.h"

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

constexpr unsigned chunkBytes = 65536;

double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Figures {
    std::size_t bytes = 0;
    double seconds = 0;
    double readerCpuMs = 0;
    double senderCpuMs = 0;
    double rate() const { return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0; }
};

// Accepts one connection, waits for the go byte (through the filter when tls) and sends total bytes.
void serve(dvrNetworkServer_bsdsockets& listener, std::string const& credentials, bool tls, std::size_t total,
           std::atomic<double>& cpuMs)
{
    std::unique_ptr<dvrNetwork> connection;
    for (int i = 0; i < 2000 && !connection; ++i) {
        connection.reset(listener.accept());
        if (!connection)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!connection)
        return;
    if (tls) {
        Filter_botan::Options options;
        options.credentialsFile = credentials;
        new Filter_botan(Filter_botan::Mode::Server, connection.get(), options); // owned by the connection
    }
    char go = 0;
    if (connection->receiveData(&go, 1, nullptr) != 1)
        return;
    std::vector<char> chunk(chunkBytes);
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 131 % 251);
    double const cpuStart = threadCpuMs();
    for (std::size_t sent = 0; sent < total; sent += chunk.size())
        if (connection->sendData(chunk.data(), chunkBytes, nullptr) != static_cast<int>(chunkBytes))
            break;
    cpuMs = threadCpuMs() - cpuStart;
    // The client closes once it has everything; wait for that, so no bytes in flight are cut off.
    char rest = 0;
    connection->receiveData(&rest, 1, nullptr);
    connection->disconnect();
}

Figures stream(std::string const& credentials, bool tls, std::size_t total)
{
    dvrNetworkServer_bsdsockets listener;
    listener.setBindHost(dvr::UString("127.0.0.1"));
    Figures figures;
    if (!listener.bind(0, SocketType::Stream))
        return figures;
    std::atomic<double> senderCpuMs{0};
    std::thread server([&] { serve(listener, credentials, tls, total, senderCpuMs); });
    std::unique_ptr<dvrNetworkClient> client(dvrNetworkClient::create());
    int error = 0;
    if (!client->connect(dvrIPAddress(dvr::UString("127.0.0.1"), listener.port()), &error, nullptr) == false) {
        if (tls)
            new Filter_botan(Filter_botan::Mode::Client, client.get()); // handshakes now; owned by the client
        char const go = 'g';
        std::vector<char> buffer(chunkBytes);
        auto const start = std::chrono::steady_clock::now();
        double const cpuStart = threadCpuMs();
        if (client->sendData(&go, 1, nullptr) == 1) {
            while (figures.bytes < total) {
                int const count = client->receiveData(buffer.data(), chunkBytes, nullptr, true);
                if (count < 0)
                    break;
                if (count == 0)
                    client->waitForData(5);
                figures.bytes += static_cast<std::size_t>(count);
            }
        }
        figures.readerCpuMs = threadCpuMs() - cpuStart;
        figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        client->disconnect();
    }
    server.join();
    figures.senderCpuMs = senderCpuMs;
    return figures;
}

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

    Figures const plain = bestOfThree([&] { return stream(credentials, false, total); });
    Figures const tls = bestOfThree([&] { return stream(credentials, true, total); });
    std::filesystem::remove_all(folderTemplate);

    print("plain TCP, our connection", plain);
    print("TLS filter (Botan)", tls);
    double const ratio = plain.rate() > 0 ? tls.rate() / plain.rate() : 0;
    std::printf("TLS / plain rate: %.2f%s\n", ratio,
                tls.bytes < total || plain.bytes < total ? "  [a stream stopped early]" : "");
    return 0;
}
