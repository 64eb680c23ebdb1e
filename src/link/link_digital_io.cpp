// The remote recorder's digital inputs and outputs as the link device's own.
#include "link/link_digital_io.h"

#include "tools/serializable_parameters.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace dvr {

namespace {

// Reads the whole text as one decimal int: "12" gives 12, while "12a", an empty text or a number
// beyond int gives none.
std::optional<int> ioNumber(std::string const& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // strtol stops at the first character that is no digit and reports overflow through errno
    // alone, so errno is cleared first and the end must match the end of the text. The int range
    // is checked too, for platforms where long is wider.
    long const value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// Returns copies, not views, since the callers pass a temporary text that is gone before they walk
// the lines.
std::vector<std::string> ioLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t const end = std::min(text.find_first_of("\r\n", pos), text.size());
        // CR and LF each end a piece, so a CR LF pair leaves an empty piece between them, which is
        // dropped.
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

// Only bytes 0x21 to 0x7E pass, which keeps the later fromASCII within its range. The byte is
// unsigned so that values above 127 do not compare as negative.
bool isPlainName(std::string const& text)
{
    for (unsigned char const byte : text)
        if (byte < 0x21 || byte > 0x7E)
            return false;
    return !text.empty();
}

// The entry of the table whose first number is the greatest not above the number.
std::map<unsigned, UString>::const_iterator owningEntry(std::map<unsigned, UString> const& table, unsigned number)
{
    // With first numbers 0 and 4, number 5 finds the end and steps back to 4; number 3 finds 4 and
    // steps back to 0.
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
    // The text ends at the first zero byte or at the length, so the data needs no terminator.
    return std::string(text, strnlen(text, length));
}

} // namespace

// The write lock is held from the clearing to the last device, so readers see either the old list
// or the complete new one. observe runs under it and must not call back into this object.
std::vector<std::uint32_t> LinkDigitalIO::receiveList(unsigned char const* data, unsigned length,
                                                      ObserveInputs const& observe)
{
    std::vector<std::uint32_t> retired;
    std::unique_lock lock(m_lock);
    m_inputStates.clear();
    m_outputCount = 0;
    m_inputTable.clear();
    m_outputTable.clear();
    m_labelTable.clear();
    // The ids are saved before the table is cleared, because the caller learns of the ended
    // requests only from this result.
    for (auto const& [id, first] : m_inputObservers)
        retired.push_back(id);
    m_inputObservers.clear();

    for (std::string const& line : ioLines(ioAnswerText(data, length))) {
        SerializableParameters item;
        bool const keyed = item.deserialize(line);
        auto const value = [&item](char const* key) { return item.try_find_single_value(UString::fromASCII(key)); };
        if (keyed && value("devicename") && value("devicelabel") && value("inputcount") && value("outputcount")) {
            std::optional<int> const inputs = ioNumber(value("inputcount")->getUTF8());
            std::optional<int> const outputs = ioNumber(value("outputcount")->getUTF8());
            // In this form a zero in either count drops the line, while a negative one passes
            // beside a positive one: -1 and 8 give a device with 8 outputs and no inputs.
            if (inputs && outputs && *inputs != 0 && *outputs != 0 && (*inputs > 0 || *outputs > 0))
                addDevice(*value("devicename"), *value("devicelabel"), *inputs, *outputs, observe);
            continue;
        }
        // The older form: name, input count, output count.
        std::vector<std::string> const words = ioWords(line);
        if (words.size() != 3 || !isPlainName(words[0]))
            continue;
        std::optional<int> const inputs = ioNumber(words[1]);
        std::optional<int> const outputs = ioNumber(words[2]);
        if (inputs && outputs && (*inputs > 0 || *outputs > 0)) {
            // The older form carries no label, so the name serves as both.
            UString const name = UString::fromASCII(words[0]);
            addDevice(name, name, *inputs, *outputs, observe);
        }
    }
    return retired;
}

void LinkDigitalIO::addDevice(UString const& name, UString const& label, int inputs, int outputs,
                              ObserveInputs const& observe)
{
    // A negative count adds none of that kind; a count beyond reason is a peer's fault, not a device.
    constexpr int most = 4096;
    unsigned const inputCount = static_cast<unsigned>(std::clamp(inputs, 0, most));
    unsigned const outputCount = static_cast<unsigned>(std::clamp(outputs, 0, most));
    // Numbers continue where the previous device ended: after a device of 4 inputs and 2 outputs,
    // the next one starts at input 4 and output 2.
    unsigned const firstInput = static_cast<unsigned>(m_inputStates.size());
    // A device without inputs takes up no numbers, so the next device gets the same first number
    // and replaces this entry.
    m_inputTable[firstInput] = name;
    m_outputTable[m_outputCount] = name;
    m_inputStates.insert(m_inputStates.end(), inputCount, 0);
    m_outputCount += outputCount;
    m_labelTable[name] = label;
    std::uint32_t const id = observe(name);
    if (id != 0)
        m_inputObservers[id] = firstInput;
}

// Turns device numbers into global ones: with a first input of 4, the line "2 1" becomes (6, 1).
// Nothing is stored here; storeInputs does that.
std::vector<std::pair<int, int>> LinkDigitalIO::observedStates(std::uint32_t id, unsigned char const* data,
                                                               unsigned length) const
{
    unsigned offset = 0;
    {
        // The lock covers only the lookup; the offset is copied out so that the text is parsed
        // without holding up the others.
        std::shared_lock lock(m_lock);
        auto const found = m_inputObservers.find(id);
        if (found == m_inputObservers.end())
            return {};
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
    return states;
}

bool LinkDigitalIO::storeInputs(std::vector<std::pair<int, int>> const& states)
{
    bool changed = false;
    std::unique_lock lock(m_lock);
    for (auto const& [input, state] : states) {
        // The range is checked against the current list, which may have been replaced since the
        // pairs were made.
        if (input < 0 || static_cast<std::size_t>(input) >= m_inputStates.size())
            continue;
        int& stored = m_inputStates[static_cast<std::size_t>(input)];
        // Raw values are compared, so going from 1 to 2 counts as a change although input() is
        // true for both.
        if (stored != state) {
            stored = state;
            changed = true;
        }
    }
    return changed;
}

unsigned LinkDigitalIO::inputCount() const
{
    std::shared_lock lock(m_lock);
    return static_cast<unsigned>(m_inputStates.size());
}

unsigned LinkDigitalIO::outputCount() const
{
    std::shared_lock lock(m_lock);
    return m_outputCount;
}

bool LinkDigitalIO::input(unsigned index) const
{
    std::shared_lock lock(m_lock);
    return index < m_inputStates.size() && m_inputStates[index] != 0;
}

UString LinkDigitalIO::outputLine(unsigned index, bool on) const
{
    std::shared_lock lock(m_lock);
    // This check must come before the lookup, which finds the last device for any number past the
    // end.
    if (index >= m_outputCount)
        return {};
    auto const found = owningEntry(m_outputTable, index);
    if (found == m_outputTable.end())
        return {};
    // The remote device counts its outputs from 0: global output 3 of a device whose first is 2 is
    // sent as 1.
    return UString::format(US("setdout %s %d %d\r\n"), found->second, static_cast<int>(index - found->first),
                           on ? 1 : 0);
}

UString LinkDigitalIO::deviceNameForInput(unsigned index) const
{
    std::shared_lock lock(m_lock);
    if (index >= m_inputStates.size())
        return {};
    auto const found = owningEntry(m_inputTable, index);
    return found != m_inputTable.end() ? found->second : UString();
}

UString LinkDigitalIO::deviceNameForOutput(unsigned index) const
{
    std::shared_lock lock(m_lock);
    if (index >= m_outputCount)
        return {};
    auto const found = owningEntry(m_outputTable, index);
    return found != m_outputTable.end() ? found->second : UString();
}

UString LinkDigitalIO::labelForInput(unsigned index) const
{
    // Called before the lock is taken, because it takes the same lock itself and a shared_mutex
    // must not be locked twice by one thread.
    UString const name = deviceNameForInput(index);
    std::shared_lock lock(m_lock);
    auto const found = m_labelTable.find(name);
    return found != m_labelTable.end() ? found->second : UString();
}

UString LinkDigitalIO::labelForOutput(unsigned index) const
{
    // As in labelForInput, the name lookup has to finish with the lock before it is taken here.
    UString const name = deviceNameForOutput(index);
    std::shared_lock lock(m_lock);
    auto const found = m_labelTable.find(name);
    return found != m_labelTable.end() ? found->second : UString();
}

} // namespace dvr
