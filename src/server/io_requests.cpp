// The digital I/O requests of the protocol: the device list and the observer of a device's inputs.
#include "server/io_requests.h"

#include "devices/device.h"
#include "devices/digital_io.h"
#include "link/device_client.h"
#include "objects/core_services.h"
#include "runtime/shared_object.h"
#include "server/server_services.h"
#include "text/ustring.h"
#include "tools/parameter_string.h"
#include "users/directory.h"

#include <map>

namespace {

constexpr char devAdjustRight[] = "c_devadjust";

dvr::ServerRequestAdder const listDioDevicesAdder("listdiodevices",
                                                  [](dvrServerThread* connection, std::string const& text) {
                                                      return new dvrServerRequest_listdiodevices(connection, text);
                                                  });
dvr::ServerRequestAdder const observeDinAdder("observedin", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_observedin(connection, text);
});

} // namespace

// ---- listdiodevices ----

void dvrServerRequest_listdiodevices::process()
{
    resetReply();
    bool detail = false;
    for (std::size_t i = 1; i < wordCount(); ++i)
        detail = detail || getParam(i) == "includedeviceinfo=1";
    if (!dvr::loginHasRights(dvr::US(devAdjustRight)))
        return;

    std::string list;
    for (dvrSharedObject<dvrObject> const& object : dvr::directory().devices()) {
        if (!object || dynamic_cast<dvrDevice_client*>(object.operator->()) != nullptr)
            continue;
        auto* const io = dynamic_cast<dvr::DigitalIO*>(object.operator->());
        if (io == nullptr)
            continue;
        unsigned const inputs = io->numDIOInputs();
        unsigned const outputs = io->numDIOOutputs();
        if (inputs == 0 && outputs == 0)
            continue;
        if (!list.empty())
            list += "\r\n";
        if (detail) {
            std::map<dvr::UString, dvr::UString> const item = {
                {dvr::US("devicelabel"), object->getLabel()},
                {dvr::US("devicename"), object->getName()},
                {dvr::US("inputcount"), dvr::UString::fromASCII(std::to_string(inputs))},
                {dvr::US("outputcount"), dvr::UString::fromASCII(std::to_string(outputs))},
            };
            list += dvr::createParameterString(item);
        } else {
            list += object->getName().getUTF8() + " " + std::to_string(inputs) + " " + std::to_string(outputs);
        }
    }
    appendReply(list);
}

// ---- observedin ----

dvrServerRequest_observedin::dvrServerRequest_observedin(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text)
{
    sendsEmptyReplies = true;
    dvrSharedObject<dvrDevice> const device = dvr::serverServices().getDevice(dvr::UString::fromUTF8(getParam(1)));
    auto* const io = device ? dynamic_cast<dvr::DigitalIO*>(device.operator->()) : nullptr;
    if (io == nullptr)
        return;
    device->addObserver(this, DVR_NOTIFY_CHANGED);
    unsigned const inputs = io->numDIOInputs();
    for (unsigned i = 0; i < inputs; ++i)
        m_initialStates.push_back(io->readDIOInput(i) ? 1 : 0);
}

dvrServerRequest_observedin::~dvrServerRequest_observedin()
{
    detachNotifiers();
}

void dvrServerRequest_observedin::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    auto* const io = flag == DVR_NOTIFY_CHANGED ? dynamic_cast<dvr::DigitalIO*>(notifier) : nullptr;
    if (io == nullptr)
        return;
    std::vector<std::pair<unsigned, int>> collected;
    unsigned const inputs = io->numDIOInputs();
    for (unsigned i = 0; i < inputs; ++i) {
        int const state = io->readDIOInput(i) ? 1 : 0;
        if (i < m_lastKnownStates.size()) {
            if (m_lastKnownStates[i] == state)
                continue;
            m_lastKnownStates[i] = state;
        } else {
            m_lastKnownStates.push_back(state);
        }
        collected.emplace_back(i, state);
    }
    std::lock_guard lock(m_lock);
    m_changes.insert(m_changes.end(), collected.begin(), collected.end());
}

void dvrServerRequest_observedin::process()
{
    resetReply();
    std::lock_guard lock(m_lock);
    if (!dvr::loginHasRights(dvr::US(devAdjustRight))) {
        m_changes.clear();
        return;
    }
    std::string lines;
    for (std::size_t i = 0; i < m_initialStates.size(); ++i)
        lines += std::to_string(i) + " " + std::to_string(m_initialStates[i]) + "\r\n";
    m_initialStates.clear();
    for (auto const& [input, state] : m_changes)
        lines += std::to_string(input) + " " + std::to_string(state) + "\r\n";
    m_changes.clear();
    appendReply(lines);
}
