// dvr::SMTPAlarmSession: the SMTP dialogue of the alarm receiver without its socket (the replies to
// each received line and the mails it collects), and the functions that take a received mail apart.
#pragma once

#include "text/ustring.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dvr {

// The command of a line: 0 "ehlo", 1 "helo", 2 "mail", 3 "rcpt", 4 "data", 5 "rset", 6 "noop",
// 7 "quit", 8 "vrfy" by its first four characters in any case; 9 for anything else and for a line of
// three characters or fewer. The rest of the line is never looked at.
int parseCmd(std::string_view line);

// A small subset of SMTP, enough for a camera to hand over mails: no extensions, no login, addresses
// acknowledged and ignored. Owned by one session on one thread.
class SMTPAlarmSession {
public:
    enum class State { Initial, Ready, Mail, Data };

    struct Reply {
        int code;
        std::string text;
    };
    // What one line gives: the replies to send in order, a mail that has just ended and is to be
    // raised, and whether the peer asked to close.
    struct Outcome {
        std::vector<Reply> replies;
        std::optional<std::string> mail;
        bool quit = false;
    };

    // The largest mail kept (bytes, line ends included): a longer one is read to its end and refused
    // with 552, so that a peer cannot fill the memory.
    static constexpr std::size_t sc_maxMailBytes = 8 * 1024 * 1024;

    // One received line without its line end; tooLong when it filled the line buffer (its bytes are
    // not used, and 500 "Command line too long" is the answer).
    Outcome onLine(std::string_view line, bool tooLong);

    State state() const { return m_state; }
    // True once EHLO or HELO has been answered: the peer has introduced itself.
    bool greeted() const { return m_greeted; }

private:
    Outcome onDataLine(std::string_view line);

    State m_state = State::Initial;
    bool m_greeted = false;
    bool m_oversized = false;
    std::string m_message;
};

// The body of a mail (what follows the first empty line, empty without one); with headers given,
// also its header lines, unfolded, by lower-cased name (up to the first ":", untrimmed) with their
// values decoded by RFC2047decode; a later line of one name replaces the earlier.
std::string stripHeaders(std::string const& message, std::map<std::string, UString>* headers);

// The value with its UTF-8 encoded words ("B" and "Q", charset written "UTF-8" or "utf-8") decoded.
// An incomplete word, one of another charset or encoding, or a "B" payload outside the alphabet stays
// as it was written; a decoded word that is not valid UTF-8 gives no text.
UString RFC2047decode(std::string const& value);

// The decoded subject without its leading blanks (empty without a Subject line) and the body as text.
void getSubjectAndBody(std::string const& message, UString& subject, UString& body);

// The agent name of the greeting: product name and version.
UString const& getAgentName();

} // namespace dvr
