// A client device linked to a scripted peer: a loopback socket whose far end the test plays as the
// remote recorder, reading what the link writes and answering by hand.
#pragma once

#include "link/device_client.h"
#include "network/network_bsdsockets.h"
#include "objects/tests/core_services_fake.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace clienttest {

// A link device whose connection is a loopback socket; the test plays the server at the other end.
struct ScriptedPeer {
    ScriptedPeer()
    {
        listener->setBindHost(dvr::US("127.0.0.1"));
        REQUIRE CHECK(!!listener->bind(0, SocketType::Stream));
        dvrNetworkClient* const client = dvrNetworkClient::create();
        dvrSharedObject<dvrNetwork> socket(client);
        int error = 0;
        REQUIRE CHECK(!!client->connect(dvrIPAddress(dvr::US("127.0.0.1"), listener->port()), &error, nullptr));
        REQUIRE CHECK(dvr::testing::eventually([this] {
            peer.reset(listener->accept());
            return peer != nullptr;
        }));
        link.init();
        // A link handed over without an opener, as the role switch does.
        link.setConnection(dvrDevice_client::s_connectingConnection);
        link.createConnection(socket, nullptr);
    }

    // The next line from the link, without its line end; empty lines are skipped.
    std::string readLine()
    {
        char buffer[4096];
        for (;;) {
            int const result = peer->receiveLine(buffer, sizeof buffer, nullptr, 5000);
            if (result < 1)
                return "none";
            if (result > 1)
                return std::string(buffer, static_cast<std::size_t>(result - 1));
        }
    }
    // The text of the next request frame.
    std::string readRequest()
    {
        std::string const header = readLine();
        unsigned id = 0;
        int interval = 0;
        unsigned length = 0;
        if (std::sscanf(header.c_str(), "request %u %d %u", &id, &interval, &length) != 3)
            return "not a request: " + header;
        std::string text(length, '\0');
        if (length > 0 && peer->receiveData(text.data(), length, nullptr) != static_cast<int>(length))
            return "short";
        return text;
    }
    // Exactly count bytes from the link, or what arrived before the peer gave up.
    std::string readBytes(std::size_t count)
    {
        std::string bytes(count, '\0');
        int const read = count > 0 ? peer->receiveData(bytes.data(), static_cast<unsigned>(count), nullptr) : 0;
        bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
        return bytes;
    }
    // Takes the link from handshaking to connected on the same connection and thread, as a
    // successful login does.
    void logIn()
    {
        dvrSharedObject<dvrConnection> const current = link.getConnection();
        link.setConnection(dvrSharedObject<dvrConnection>(
            new dvrConnection(current->getClient(), dvrConnection::State::Connected, current->getThread())));
    }
    void send(std::string const& bytes) { peer->sendData(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr); }

    objects_fixture::WithoutCore withoutCore;
    std::unique_ptr<dvrNetworkServer_bsdsockets> listener = std::make_unique<dvrNetworkServer_bsdsockets>();
    std::unique_ptr<dvrNetwork> peer;
    dvrDevice_client link{nullptr, dvrDevice_client::Mode::Ordinary};
};

} // namespace clienttest
