// dvrDevice_vlxdio: the device "vlxdio", the maker's own I/O unit with 16 inputs and 16 outputs that
// answers HTTP GET requests on its "vlx.cgi".
#pragma once

#include "devices/device.h"
#include "devices/digital_io.h"
#include "text/ustring.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Reads and writes touch only the cached states; a polling thread of the device's own, from
// construction to destruction, asks "http://<host>:<port>/vlx.cgi?" every sc_pollInterval ms with at
// most one output term per request ("A03" switches output 3 on, "B16" output 16 off) and takes the
// 16 input states from each reply ("in " and 16 digits). A request lasts at most sc_requestTimeout
// ms; a term whose request ran out of time goes again at once, and one whose request failed quickly
// or brought an empty body goes again in the next cycle.
//
// Owned by the device container. Threads: the polling thread runs updateDIO; any thread reads and
// writes the states. m_stateMutex guards the states and the syntax report, never held while a
// request runs; the settings' lock is taken inside it ("inverted"), never around it.
class dvrDevice_vlxdio : public dvrDevice, public dvr::DigitalIO {
public:
    static constexpr unsigned sc_ioCount = 16;
    static constexpr int sc_pollInterval = 100;    // ms between two cycles
    static constexpr int sc_requestTimeout = 5000; // ms

    // Starts polling; nothing is asked of the unit until "host" is set.
    dvrDevice_vlxdio();
    // Stops polling: a request in progress ends at its next abort check.
    ~dvrDevice_vlxdio() override;

    dvr::UString getType() const override { return dvr::US("vlxdio"); }
    int numCameraInputs() const override { return 0; }
    unsigned numDIOInputs() const override { return sc_ioCount; }
    unsigned numDIOOutputs() const override { return sc_ioCount; }
    // Stores the wanted state; an index of 16 or more is ignored.
    void writeDIOOutput(unsigned index, bool on) override;
    // The state of the last good reply, inverted when "inverted" is 1; false past the known states.
    bool readDIOInput(unsigned index) override;

    // One poll cycle: one request, or one per changed output in output order. The polling thread only.
    void updateDIO();

private:
    class Aborter;

    void pollLoop();
    // Takes the 16 states of a well-formed reply whose first 19 characters differ from the last of
    // this cycle; a reply that is not empty and not valid is logged once until a good one comes.
    void handleReply(std::string const& reply, std::string& rememberedPrefix);

    std::mutex m_stateMutex;
    std::string m_inputStates = std::string(sc_ioCount, '0'); // guarded by m_stateMutex
    std::array<int, sc_ioCount> m_wantedOutputs{};            // guarded by m_stateMutex
    std::array<int, sc_ioCount> m_sentOutputs;                // guarded by m_stateMutex
    bool m_syntaxErrorReported = false;                       // guarded by m_stateMutex

    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop = false;
    std::thread m_pollThread;
};
