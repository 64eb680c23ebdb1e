// A stream of bytes over loopback through this system's connection classes, plain or through the
// connection's TLS filter: the measure the TLS stream bench prints, and the baseline the link bench
// sets its TLS link beside.
#pragma once

#include "cpu_time.h"

#include "network/network_bsdsockets.h"
#include "network/tls.h"


#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bench {

constexpr unsigned chunkBytes = 65536;

struct Figures {
    std::size_t bytes = 0;
    double seconds = 0;
    double readerCpuMs = 0;
    double senderCpuMs = 0;
    double rate() const { return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0; }
};

// Accepts one connection, waits for the go byte (through the filter when tls) and sends total bytes.
inline void serve(dvrNetworkServer_bsdsockets& listener, std::string const& credentials, bool tls, std::size_t total,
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

// Streams total bytes (a multiple of chunkBytes) from a server thread to a client on a loopback port
// in 64 KiB writes, through the TLS filter when tls (its handshake not timed), the client reading what
// has arrived each time into a 64 KiB buffer. credentials is the server's key and certificate file.
inline Figures stream(std::string const& credentials, bool tls, std::size_t total)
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

} // namespace bench
