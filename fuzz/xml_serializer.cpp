// Fuzzes the reading of the XML form of serialisable objects, in which observing clients send
// events: any text parsed into a model of the shape real objects have must be written back into a
// text that parses to the same model (type names, values, members by name).
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "tools/serializable_object_model.h"
#include "tools/xml_serializer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool sameModel(dvr::Serializable const& a, dvr::Serializable const& b)
{
    if (a.getTypeName() != b.getTypeName() || a.hasValue() != b.hasValue())
        return false;
    if (a.hasValue() && a.getValueString() != b.getValueString())
        return false;
    dvr::Serializable::Members const& x = a.getSerializableMembers();
    dvr::Serializable::Members const& y = b.getSerializableMembers();
    if (x.size() != y.size())
        return false;
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
        if (i->first != j->first || !sameModel(*i->second, *j->second))
            return false;
    return true;
}

// The shape of every real object: a value or members, never both. The writer indents members, so a
// value beside them does not come back unchanged.
bool realShape(dvr::Serializable const& model)
{
    if (model.hasValue() && !model.getSerializableMembers().empty())
        return false;
    for (auto const& [name, member] : model.getSerializableMembers())
        if (!realShape(*member))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    dvr::XMLSerializer reader;
    // A zero length means "up to the first zero byte" to the reader; outside bytes come counted.
    if (size == 0 || !reader.parse(reinterpret_cast<char const*>(data), static_cast<unsigned>(size)))
        return 0;
    dvr::SerializableObjectModel const* const model = reader.getModel();
    FUZZ_CHECK(model != nullptr);

    dvr::XMLSerializer writer;
    std::string const text = writer.serialize(*model);
    if (text.empty())
        return 0;
    dvr::XMLSerializer again;
    FUZZ_CHECK(again.parse(text.data(), static_cast<unsigned>(text.size())));
    FUZZ_CHECK(!realShape(*model) || sameModel(*again.getModel(), *model));
    return 0;
}
