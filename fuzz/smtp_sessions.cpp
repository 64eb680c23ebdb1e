// Fuzzes the alarm receiver's SMTP dialogue and the parsing of the mails it collects: the input is
// split into lines as the connection would give them; never a crash, every line gets at most one
// reply, no collected mail is larger than the cap, and every mail parses into valid text.
#include "fuzz_check.h"
#include "mail/receiver/smtp_alarm_session.h"
#include "text/ustring.h"

#include <boost/optional.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const input(reinterpret_cast<char const*>(data), size);
    dvr::SMTPAlarmSession session;
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        std::string_view line =
            input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? input.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        dvr::SMTPAlarmSession::Outcome const outcome = session.onLine(line, line.size() > 200);
        FUZZ_CHECK(outcome.replies.size() <= 1);
        if (outcome.mail) {
            FUZZ_CHECK(outcome.mail->size() <= dvr::SMTPAlarmSession::sc_maxMailBytes);
            dvr::UString subject;
            dvr::UString body;
            dvr::getSubjectAndBody(*outcome.mail, subject, body);
            FUZZ_CHECK(static_cast<bool>(dvr::UString::tryFromUTF8(subject.getUTF8())));
        }
    }
    dvr::UString const decoded = dvr::RFC2047decode(std::string(input));
    FUZZ_CHECK(static_cast<bool>(dvr::UString::tryFromUTF8(decoded.getUTF8())));
    return 0;
}
