// dvrLanMulticaster: one request sent to a multicast group, and every answer that arrives within a
// time-out, by answering host.
#pragma once

#include "network/ip_address.h"

#include <map>
#include <string>

class dvrAbortChecker;

// Runs on the caller's thread; keeps nothing between calls but its settings. The caller owns what
// create returns.
class dvrLanMulticaster {
public:
    // Sends from interfaceIp (local IPv4 address; empty: any). Time-out 1000 ms.
    static dvrLanMulticaster* create(dvrIPAddress const& address, std::string const& message,
                                     dvr::UString const& interfaceIp);
    virtual ~dvrLanMulticaster() = default;

    dvrIPAddress getAddress() const { return m_address; }
    std::string getMessage() const { return m_message; }
    dvr::UString getInterfaceIp() const { return m_interface; }
    virtual void setMessage(std::string const& message) { m_message = message; }
    // How long answers are collected, in ms (0 to 65535).
    void setTimeout(int milliseconds);
    int getTimeout() const { return m_timeoutMs; }

    // Sends the message once and collects answers until the time-out or an abort: each answer's
    // bytes are appended to the entry of its sender's numeric host (several answers of one host are
    // joined in arrival order, at most 64 KiB per sender: the rest is dropped). A failed send is
    // logged and adds nothing.
    virtual void doMulticast(std::map<std::string, std::string>& answers, dvrAbortChecker* abort) = 0;

protected:
    dvrLanMulticaster(dvrIPAddress const& address, std::string const& message, dvr::UString const& interfaceIp)
        : m_message(message), m_address(address), m_interface(interfaceIp)
    {
    }

    std::string m_message;
    dvrIPAddress m_address;
    dvr::UString m_interface;
    int m_timeoutMs = 1000;
};
