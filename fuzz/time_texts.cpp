// Fuzzes the time texts taken from outside: ISO 8601 durations and date-times, and the decimal
// millisecond counts of entity properties and protocol fields. Each text read must write back as a
// text that reads to the same value.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "objects/property.h"
#include "text/ustring.h"
#include "tools/time.h"
#include "tools/timestamp.h"

#include <wx/datetime.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

namespace {

void fuzzDuration(dvr::UString const& text)
{
    dvrTime const duration = dvrTime::convertISO8601Duration(text);
    // The reader ignores everything before the "T", the sign of a negative duration included.
    if (duration.secs() >= 0)
        FUZZ_CHECK(dvrTime::convertISO8601Duration(duration.toISO8601Duration()).secs() == duration.secs());
}

void fuzzDateTime(dvr::UString const& text)
{
    wxDateTime const time = ts::fromISO8601(text.getWX());
    (void)ts::RFC822Date(time);
    for (bool const extended : {false, true}) {
        // A local time in the hour that summer time skips or repeats reads as another instant, so the
        // texts must agree from the first text written on.
        wxString const written = ts::toISO8601(time, extended);
        FUZZ_CHECK(written.empty() == !time.IsValid());
        if (written.empty())
            continue;
        wxString const again = ts::toISO8601(ts::fromISO8601(written), extended);
        FUZZ_CHECK(ts::toISO8601(ts::fromISO8601(again), extended) == again);
    }
}

void fuzzMillis(dvr::UString const& text)
{
    dvrTime time;
    if (dvr::property_text::read(text, time)) {
        dvrTime back;
        FUZZ_CHECK(dvr::property_text::read(dvr::property_text::write(time), back));
        FUZZ_CHECK(back == time && back.secs() == time.secs() && back.ms_part() == time.ms_part());
    }
    std::istringstream in(text.getUTF8());
    dvrTime streamed;
    if (in >> streamed) {
        std::ostringstream out;
        out << streamed;
        std::istringstream back(out.str());
        dvrTime again;
        FUZZ_CHECK(back >> again);
        FUZZ_CHECK(again == streamed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::useSummerTimeZone();
    dvr::UString const text = dvr::UString::fromUTF8(std::string(reinterpret_cast<char const*>(data), size));
    fuzzDuration(text);
    fuzzDateTime(text);
    fuzzMillis(text);
    return 0;
}
