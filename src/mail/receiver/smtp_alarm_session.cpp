// The alarm receiver's SMTP dialogue and the parsing of received mails.
#include "mail/receiver/smtp_alarm_session.h"

#include "tools/base64.h"
#include "tools/brand.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#ifndef VORELT_VERSION_TEXT
// Stands in when the build defines no version, so the agent name then ends in "0".
#define VORELT_VERSION_TEXT "0"
#endif

namespace dvr {

namespace {

// Plain header text as received: UTF-8 as it stands, other bytes taken as Latin-1 so that a mail in
// an older encoding still shows.
UString plainText(std::string const& bytes)
{
    // The converter gives an empty string for bytes that are not UTF-8, so an empty result from
    // non-empty input is the sign to fall back to Latin-1.
    UString const utf8 = UString::fromUTF8(bytes);
    if (!utf8.empty() || bytes.empty())
        return utf8;
    std::string converted;
    for (char c : bytes) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            converted += c;
        } else {
            // A Latin-1 byte from 0x80 up becomes two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3,
            // then 0x80 | 0x29 = 0xA9.
            converted += static_cast<char>(0xC0 | (byte >> 6));
            converted += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return UString::fromUTF8(converted);
}

std::string upToNul(std::string const& bytes)
{
    // Without a zero byte find gives npos, the largest value, so the minimum falls back to the
    // whole size.
    return bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
}

// Undoes the "Q" encoding byte by byte: "_" is a space and "=41" is "A". The bytes are not checked
// as UTF-8 here, because one character may span several "=XX" groups.
std::string decodeQ(std::string const& payload)
{
    std::string out;
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // An "=" with fewer than two characters after it stays as it is: in "a=4" the test is 1 +
        // 2 < 3, which fails.
        char const c = payload[i];
        if (c == '_') {
            out += ' ';
        } else if (c == '=' && i + 2 < payload.size()) {
            char const digits[3] = {payload[i + 1], payload[i + 2], 0};
            out += static_cast<char>(std::strtol(digits, nullptr, 16) & 0xFF);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

int parseCmd(std::string_view line)
{
    // The comparison below reads line[0] to line[3], so shorter lines must leave here.
    if (line.size() <= 3)
        return 9;
    // The position of a word is the number returned, and onLine switches on it; reordering the
    // words changes what each command does.
    static char const* const words[] = {"ehlo", "helo", "mail", "rcpt", "data", "rset", "noop", "quit", "vrfy"};
    for (int i = 0; i < 9; ++i) {
        bool same = true;
        for (int k = 0; k < 4 && same; ++k)
            same = std::tolower(static_cast<unsigned char>(line[static_cast<std::size_t>(k)])) == words[i][k];
        if (same)
            return i;
    }
    return 9;
}

SMTPAlarmSession::Outcome SMTPAlarmSession::onLine(std::string_view line, bool tooLong)
{
    Outcome outcome;
    if (tooLong) {
        outcome.replies.push_back({500, "Command line too long"});
        return outcome;
    }
    // While a mail is being received its lines are text, not commands: a body line "QUIT" must not
    // close the session.
    if (m_state == State::Data)
        return onDataLine(line);
    switch (parseCmd(line)) {
    case 0:
    case 1:
    case 5:
        // EHLO, HELO and RSET each drop the mail collected so far and go back to Ready.
        m_message.clear();
        // RSET leaves the flag as it was, so a peer cannot escape the greeting deadline with RSET
        // alone.
        m_greeted = m_greeted || parseCmd(line) != 5;
        outcome.replies.push_back({250, "Ok"});
        m_state = State::Ready;
        break;
    case 2:
        // Only a second MAIL in a row is refused; the state is Mail afterwards in both cases.
        outcome.replies.push_back(m_state == State::Mail ? Reply{503, "Bad sequence of commands"} : Reply{250, "Ok"});
        m_state = State::Mail;
        break;
    case 3:
    case 6:
        outcome.replies.push_back({250, "Ok"});
        break;
    case 4:
        outcome.replies.push_back({354, "End data with <CR><LF>.<CR><LF>"});
        m_message.clear();
        m_oversized = false;
        m_state = State::Data;
        break;
    case 7:
        outcome.replies.push_back({221, "Bye"});
        // The session has no socket, so it only reports the wish to close; the task disconnects
        // after sending the 221.
        outcome.quit = true;
        break;
    case 8:
        outcome.replies.push_back({252, "Cannot VRFY user, but will accept message"});
        break;
    default:
        outcome.replies.push_back({500, "Syntax error, command unrecognized"});
        break;
    }
    return outcome;
}

SMTPAlarmSession::Outcome SMTPAlarmSession::onDataLine(std::string_view line)
{
    Outcome outcome;
    // Must be tested before the leading dot is removed: a body line "." arrives as ".." and would
    // otherwise end the mail.
    if (line == ".") {
        if (m_oversized) {
            outcome.replies.push_back({552, "Message size exceeds fixed maximum message size"});
        } else {
            outcome.replies.push_back({250, "Ok"});
            outcome.mail = std::move(m_message);
        }
        // A moved-from string has unspecified content, so clear is what makes it empty for the
        // next mail.
        m_message.clear();
        m_oversized = false;
        m_state = State::Ready;
        return outcome;
    }
    // A leading dot was doubled by the sender.
    if (!line.empty() && line[0] == '.')
        line.remove_prefix(1);
    // The 2 counts the CR LF added below. With 8388600 bytes held, a line of 6 just fits the
    // 8388608 allowed and one of 7 does not. Once the flag is set nothing more is stored until the
    // final dot, which then gets the 552.
    if (m_oversized || m_message.size() + line.size() + 2 > sc_maxMailBytes) {
        m_oversized = true;
        m_message.clear();
        return outcome;
    }
    m_message.append(line).append("\r\n");
    return outcome;
}

// Scans from left to right for "=?charset?encoding?payload?=" and collects UTF-8 in result;
// position is the first byte not yet handled.
UString RFC2047decode(std::string const& value)
{
    std::string result; // UTF-8
    std::size_t position = 0;
    // Copies the text up to and including the "=?" at start and goes on right behind it. This
    // guarantees progress and still finds a good word later on: "=?x =?UTF-8?Q?a?=" fails at 0
    // with charset "x =", then decodes at 4 and gives "=?x a".
    auto keepStart = [&](std::size_t start) {
        result += plainText(value.substr(position, start + 2 - position)).getUTF8();
        position = start + 2;
    };
    while (position < value.size()) {
        std::size_t const start = value.find("=?", position);
        if (start == std::string::npos) {
            result += plainText(value.substr(position)).getUTF8();
            break;
        }
        std::size_t const first = value.find('?', start + 2);
        // A missing "?" is passed on as npos, so the one test of end below covers each incomplete
        // form.
        std::size_t const second = first == std::string::npos ? first : value.find('?', first + 1);
        // The search starts behind the second "?", since a payload such as "=41" would otherwise
        // form a "?=" with it and end the word too early.
        std::size_t const end = second == std::string::npos ? second : value.find("?=", second + 1);
        if (end == std::string::npos) {
            keepStart(start);
            continue;
        }
        // For "=?UTF-8?B?R2F0ZQ==?=" start is 0, first 7, second 9 and end 18, which gives
        // "UTF-8", "B" and the 8 characters that decode to "Gate".
        std::string const charset = value.substr(start + 2, first - start - 2);
        std::string const encoding = value.substr(first + 1, second - first - 1);
        std::string const payload = value.substr(second + 1, end - second - 1);
        if (charset != "UTF-8" && charset != "utf-8") {
            keepStart(start);
            continue;
        }
        std::string decoded;
        if (encoding == "B" || encoding == "b") {
            // Base64 turns four characters into at most three bytes, so the payload's own size is
            // room enough, and the extra byte keeps the buffer from being empty.
            std::string buffer(payload.size() + 1, '\0');
            unsigned length = 0;
            if (!base64decode(payload.c_str(), buffer.data(), static_cast<unsigned>(buffer.size()), &length)) {
                keepStart(start);
                continue;
            }
            decoded = upToNul(buffer.substr(0, length));
        } else if (encoding == "Q" || encoding == "q") {
            decoded = upToNul(decodeQ(payload));
        } else {
            keepStart(start);
            continue;
        }
        // The text before the word is added only now that the word is known to be good; keepStart
        // adds it itself in the other cases, and it would appear twice.
        result += plainText(value.substr(position, start - position)).getUTF8();
        // Bytes that are not UTF-8 give no text for the word.
        result += UString::fromUTF8(decoded).getUTF8();
        position = end + 2;
    }
    return UString::fromUTF8(result);
}

std::string stripHeaders(std::string const& message, std::map<std::string, UString>* headers)
{
    std::size_t const headerEnd = message.find("\r\n\r\n");
    std::string const body = headerEnd == std::string::npos ? std::string() : message.substr(headerEnd + 4);
    if (headers == nullptr)
        return body;
    // The + 2 keeps the CR LF of the last header line.
    std::string block = headerEnd == std::string::npos ? message : message.substr(0, headerEnd + 2);
    // Unfolding: a line break followed by a blank or tab continues the line before it.
    std::string unfolded;
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i] == '\r' && i + 2 < block.size() && block[i + 1] == '\n' &&
            (block[i + 2] == ' ' || block[i + 2] == '\t')) {
            // This step and the loop's own skip the CR and the LF but keep the blank: "a", CR LF,
            // " b" becomes "a b".
            ++i;
            continue;
        }
        unfolded += block[i];
    }
    std::size_t start = 0;
    while (start < unfolded.size()) {
        std::size_t end = unfolded.find("\r\n", start);
        // A last line without its CR LF (a mail without an empty line) is taken all the same.
        std::string const line = unfolded.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Moved on before the checks below, so that a skipped line cannot stall the loop.
        start = end == std::string::npos ? unfolded.size() : end + 2;
        std::size_t const colon = line.find(':');
        if (line.empty() || colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        (*headers)[name] = RFC2047decode(line.substr(colon + 1));
    }
    return body;
}

void getSubjectAndBody(std::string const& message, UString& subject, UString& body)
{
    std::map<std::string, UString> headers;
    // The call also fills headers, so it must come before the lookup of "subject".
    body = plainText(stripHeaders(message, &headers));
    auto const found = headers.find("subject");
    subject = found == headers.end() ? UString() : found->second.trimLeft();
}

UString const& getAgentName()
{
    // Built once on first use; the reference handed out stays valid until the program ends.
    static UString const name = UString::format(US("%s %s"), getProductName(), UString::fromUTF8(VORELT_VERSION_TEXT));
    return name;
}

} // namespace dvr
