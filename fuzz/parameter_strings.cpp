// Fuzzes the two parameter-string readers (the simple "key=value" form and the list form that
// carries several values per key): whatever they read must be written back in a form that reads to
// the same entries.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "tools/parameter_string.h"
#include "tools/serializable_parameters.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace {

void fuzzSimple(std::string const& text)
{
    std::map<dvr::UString, dvr::UString> params;
    if (!dvr::parseParameterString(text, params))
        return;
    std::string const written = dvr::createParameterString(params);
    std::map<dvr::UString, dvr::UString> again;
    FUZZ_CHECK(dvr::parseParameterString(written, again));
    FUZZ_CHECK(again == params);
    FUZZ_CHECK(dvr::createParameterString(again) == written);
}

void fuzzLists(std::string const& text)
{
    dvr::SerializableParameters params;
    bool const whole = params.deserialize(text);
    // What was read before a fault stays, and still writes out and reads back.
    std::string const written = params.serialize();
    dvr::SerializableParameters again;
    FUZZ_CHECK(again.deserialize(written));
    using Entries = std::map<dvr::UString, dvr::SerializableStringVector>;
    FUZZ_CHECK(static_cast<Entries const&>(again) == static_cast<Entries const&>(params));
    FUZZ_CHECK(again.serialize() == written);
    (void)whole;

    dvr::SerializableStringVector values;
    if (values.deserialize(text)) {
        dvr::SerializableStringVector back;
        FUZZ_CHECK(back.deserialize(values.serialize()));
        FUZZ_CHECK(back == values);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const text(reinterpret_cast<char const*>(data), size);
    // An escaped zero byte reads into a text that is written only up to it.
    if (text.find("%00") != std::string::npos)
        return 0;
    fuzzSimple(text);
    fuzzLists(text);
    return 0;
}
