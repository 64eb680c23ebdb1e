// Fuzzes the reading of events that other recorders send in the serialiser's XML form: any text that
// gives an event must give one whose own text form reads back as the same event, and whose stored
// statement keeps every text inside its quotes.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "rules/event.h"
#include "tools/xml_serializer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// The values of the leaves under their member paths, in member order, for the members a fresh event
// of the kind has (a member the text added beside its value may not come back unchanged).
std::string leaves(dvr::Serializable const& object, dvr::Serializable const& fresh, std::string const& path)
{
    std::string text;
    if (object.hasValue())
        text += path + "=" + object.getValueString().getUTF8() + "\n";
    dvr::Serializable::Members const& members = object.getSerializableMembers();
    for (auto const& [name, known] : fresh.getSerializableMembers()) {
        auto const found = members.find(name);
        if (found != members.end())
            text += leaves(*found->second, *known, path + "/" + name.getUTF8());
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // A zero length means "up to the first zero byte" to the reader; outside bytes come counted.
    if (size == 0 || size > 1 << 20)
        return 0;
    boost::optional<dvr::UString> typeName;
    std::unique_ptr<dvr::Event> const event =
        dvr::Event::parse(reinterpret_cast<char const*>(data), static_cast<unsigned>(size), &typeName);
    if (!event)
        return 0;
    FUZZ_CHECK(typeName && *typeName == event->getTypeName());

    std::string const text = dvr::XMLSerializer().serialize(*event);
    std::unique_ptr<dvr::Event> const again =
        dvr::Event::parse(text.data(), static_cast<unsigned>(text.size()), nullptr);
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(again->getTypeName() == event->getTypeName());
    std::unique_ptr<dvr::Event> const fresh = dvr::Event::makeOfType(event->getTypeName());
    FUZZ_CHECK(fresh != nullptr);
    FUZZ_CHECK(leaves(*again, *fresh, "") == leaves(*event, *fresh, ""));

    if (auto const* const textual = dynamic_cast<dvr::TextEvent const*>(event.get())) {
        // Every quote inside a value is doubled, so the quotes of the statement pair up.
        std::string const statement = textual->generateQuery().getUTF8();
        FUZZ_CHECK(std::count(statement.begin(), statement.end(), '\'') % 2 == 0);
        FUZZ_CHECK(statement.starts_with("INSERT INTO "));
    }
    return 0;
}
