// The remote recorder's events, posted again on this recorder, and its digital inputs and outputs as
// the link device's own.
#include "link/device_client.h"

#include "link/client_thread.h"
#include "rules/event.h"
#include "tools/parameter_string.h"
#include "tools/serializable_parameters.h"
#include "tools/xml_serializer.h"

#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

using dvr::US;

namespace {

thread_local bool t_relaying = false;

// Marks the calling thread as posting an event that came from a peer, for the scope.
class RelayScope {
public:
    RelayScope() : m_previous(t_relaying) { t_relaying = true; }
    ~RelayScope() { t_relaying = m_previous; }
    RelayScope(RelayScope const&) = delete;
    RelayScope& operator=(RelayScope const&) = delete;

private:
    bool const m_previous;
};

// A new event of the kind the serialisation type names, with neutral fields for copyValues to fill;
// null for kinds this recorder does not take from a peer.
dvr::Event* makeEvent(dvr::UString const& typeName)
{
    if (typeName == US("PlainTextEvent"))
        return new dvr::PlainTextEvent(0, dvr::UString(), dvr::UString());
    if (typeName == US("PlateEvent"))
        return new dvr::PlateEvent(0, dvr::UString(), dvr::UString(), {});
    if (typeName == US("MediaEvent"))
        return new dvr::MediaEvent();
    if (typeName == US("IOEvent"))
        return new dvr::IOEvent();
    return nullptr;
}

std::optional<int> ioNumber(std::string const& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long const value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

std::vector<std::string> ioLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t const end = std::min(text.find_first_of("\r\n", pos), text.size());
        if (end > pos)
            lines.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

std::vector<std::string> ioWords(std::string const& line)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t const end = std::min(line.find(' ', pos), line.size());
        if (end > pos)
            words.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

bool isPlainName(std::string const& text)
{
    for (unsigned char const byte : text)
        if (byte < 0x21 || byte > 0x7E)
            return false;
    return !text.empty();
}

// The entry of the table whose first number is the greatest not above the number.
std::map<unsigned, dvr::UString>::const_iterator owningEntry(std::map<unsigned, dvr::UString> const& table, unsigned number)
{
    auto found = table.upper_bound(number);
    if (found == table.begin())
        return table.end();
    return --found;
}

std::string ioAnswerText(unsigned char const* data, unsigned length)
{
    if (data == nullptr)
        return {};
    auto const* const text = reinterpret_cast<char const*>(data);
    return std::string(text, strnlen(text, length));
}

} // namespace

// ---- events ----

bool dvrDevice_client::isRelayingRemoteEvent()
{
    return t_relaying;
}

void dvrDevice_client::receiveEvent(unsigned char* data, unsigned length, unsigned)
{
    dvr::XMLSerializer parser;
    if (data == nullptr || !parser.parse(reinterpret_cast<char const*>(data), length) || parser.getModel() == nullptr) {
        wxLogError("[CLIENT] Failed to deserialize event");
        return;
    }
    dvr::UString const typeName = parser.getModel()->getTypeName();
    std::unique_ptr<dvr::Event> event(makeEvent(typeName));
    if (!event) {
        wxLogError("[CLIENT] Received event of unknown type: %s", typeName.getWX());
        return;
    }
    event->copyValues(*parser.getModel());
    RelayScope const relayed;
    dvr::Event::postEvent(dvrSharedObject<dvr::Event const>(event.release()));
}

// ---- digital inputs and outputs ----

void dvrDevice_client::receiveDIOList(unsigned char* data, unsigned length, unsigned)
{
    std::vector<std::uint32_t> retired;
    {
        std::unique_lock lock(m_ioLock);
        m_inputStates.clear();
        m_outputCount = 0;
        m_inputTable.clear();
        m_outputTable.clear();
        m_labelTable.clear();
        for (auto const& [id, first] : m_inputObservers)
            retired.push_back(id);
        m_inputObservers.clear();

        for (std::string const& line : ioLines(ioAnswerText(data, length))) {
            dvr::SerializableParameters item;
            bool const keyed = item.deserialize(line);
            auto const value = [&item](char const* key) { return item.try_find_single_value(dvr::UString::fromASCII(key)); };
            if (keyed && value("devicename") && value("devicelabel") && value("inputcount") && value("outputcount")) {
                std::optional<int> const inputs = ioNumber(value("inputcount")->getUTF8());
                std::optional<int> const outputs = ioNumber(value("outputcount")->getUTF8());
                if (inputs && outputs && *inputs != 0 && *outputs != 0 && (*inputs > 0 || *outputs > 0))
                    addRemoteIODevice(*value("devicename"), *value("devicelabel"), *inputs, *outputs);
                continue;
            }
            // The older form: name, input count, output count.
            std::vector<std::string> const words = ioWords(line);
            if (words.size() != 3 || !isPlainName(words[0]))
                continue;
            std::optional<int> const inputs = ioNumber(words[1]);
            std::optional<int> const outputs = ioNumber(words[2]);
            if (inputs && outputs && (*inputs > 0 || *outputs > 0)) {
                dvr::UString const name = dvr::UString::fromASCII(words[0]);
                addRemoteIODevice(name, name, *inputs, *outputs);
            }
        }
    }
    // The requests of the previous list answer no more.
    for (std::uint32_t const id : retired)
        deleteRequests(id);
}

void dvrDevice_client::addRemoteIODevice(dvr::UString const& name, dvr::UString const& label, int inputs, int outputs)
{
    // A negative count adds none of that kind; a count beyond reason is a peer's fault, not a device.
    constexpr int most = 4096;
    unsigned const inputCount = static_cast<unsigned>(std::clamp(inputs, 0, most));
    unsigned const outputCount = static_cast<unsigned>(std::clamp(outputs, 0, most));
    unsigned const firstInput = static_cast<unsigned>(m_inputStates.size());
    m_inputTable[firstInput] = name;
    m_outputTable[m_outputCount] = name;
    m_inputStates.insert(m_inputStates.end(), inputCount, 0);
    m_outputCount += outputCount;
    m_labelTable[name] = label;
    std::uint32_t const id =
        processRequest(handler(&dvrDevice_client::receiveObservedInputs),
                       dvr::UString::format(US("observedin %s"), name), 0, false, false, true);
    if (id != 0)
        m_inputObservers[id] = firstInput;
}

void dvrDevice_client::receiveObservedInputs(unsigned char* data, unsigned length, unsigned id)
{
    unsigned offset = 0;
    {
        std::shared_lock lock(m_ioLock);
        auto const found = m_inputObservers.find(id);
        if (found == m_inputObservers.end())
            return;
        offset = found->second;
    }
    std::vector<std::pair<int, int>> states;
    for (std::string const& line : ioLines(ioAnswerText(data, length))) {
        std::vector<std::string> const words = ioWords(line);
        if (words.size() != 2)
            continue;
        std::optional<int> const input = ioNumber(words[0]);
        std::optional<int> const state = ioNumber(words[1]);
        if (input && state && *input >= 0)
            states.emplace_back(static_cast<int>(offset) + *input, *state);
    }
    receiveDI(states);
}

void dvrDevice_client::receiveDI(std::vector<std::pair<int, int>> const& states)
{
    bool changed = false;
    {
        std::unique_lock lock(m_ioLock);
        for (auto const& [input, state] : states) {
            if (input < 0 || static_cast<std::size_t>(input) >= m_inputStates.size())
                continue;
            int& stored = m_inputStates[static_cast<std::size_t>(input)];
            if (stored != state) {
                stored = state;
                changed = true;
            }
        }
    }
    if (changed)
        notify(DVR_NOTIFY_CHANGED);
}

unsigned dvrDevice_client::numDIOInputs() const
{
    std::shared_lock lock(m_ioLock);
    return static_cast<unsigned>(m_inputStates.size());
}

unsigned dvrDevice_client::numDIOOutputs() const
{
    std::shared_lock lock(m_ioLock);
    return m_outputCount;
}

bool dvrDevice_client::readDIOInput(unsigned index)
{
    std::shared_lock lock(m_ioLock);
    return index < m_inputStates.size() && m_inputStates[index] != 0;
}

void dvrDevice_client::writeDIOOutput(unsigned index, bool on)
{
    dvr::UString line;
    {
        std::shared_lock lock(m_ioLock);
        if (index >= m_outputCount)
            return;
        auto const found = owningEntry(m_outputTable, index);
        if (found == m_outputTable.end())
            return;
        line = dvr::UString::format(US("setdout %s %d %d\r\n"), found->second, static_cast<int>(index - found->first),
                                    on ? 1 : 0);
    }
    queueLinkCommand(line);
}

dvr::UString dvrDevice_client::getRealDeviceNameForDIN(unsigned index) const
{
    std::shared_lock lock(m_ioLock);
    if (index >= m_inputStates.size())
        return {};
    auto const found = owningEntry(m_inputTable, index);
    return found != m_inputTable.end() ? found->second : dvr::UString();
}

dvr::UString dvrDevice_client::getRealDeviceNameForDOUT(unsigned index) const
{
    std::shared_lock lock(m_ioLock);
    if (index >= m_outputCount)
        return {};
    auto const found = owningEntry(m_outputTable, index);
    return found != m_outputTable.end() ? found->second : dvr::UString();
}

dvr::UString dvrDevice_client::getRealDeviceLabelForDIN(unsigned index) const
{
    dvr::UString const name = getRealDeviceNameForDIN(index);
    std::shared_lock lock(m_ioLock);
    auto const found = m_labelTable.find(name);
    return found != m_labelTable.end() ? found->second : dvr::UString();
}

dvr::UString dvrDevice_client::getRealDeviceLabelForDOUT(unsigned index) const
{
    dvr::UString const name = getRealDeviceNameForDOUT(index);
    std::shared_lock lock(m_ioLock);
    auto const found = m_labelTable.find(name);
    return found != m_labelTable.end() ? found->second : dvr::UString();
}
