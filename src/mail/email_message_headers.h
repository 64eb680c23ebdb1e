// dvr::EmailMessageHeaders: the header fields of one outgoing mail and how they are written, with the
// encoding of non-ASCII header text as MIME encoded words and the Message-ID every mail carries.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class wxDateTime;

namespace dvr {

// The header fields of one mail, in the order they were added; names may repeat and each pair is
// written. A value type, copied into each message and with it into the sending task; one thread at a
// time. A set made by the constructor begins with Date, From, To and Subject.
class EmailMessageHeaders {
public:
    // The Date pair is the RFC 822 text of date, or of the local time now when date is
    // wxDefaultDateTime; it is fixed here, not when the block is written.
    EmailMessageHeaders(UString const& from, UString const& to, UString const& subject, wxDateTime const& date);

    // Appends the pair as it stands: nothing is checked and nothing replaced.
    void addCustomHeader(UString const& name, UString const& value);

    // The header block: a new Message-ID line, every pair (values encoded by encodeHeader, names as
    // they stand) and, unless a pair is named exactly "MIME-Version", the three lines of a plain 8-bit
    // UTF-8 text mail. Every line ends with CR LF; nothing is folded. Each call makes a new id.
    UString generate() const;

    // The value of the first pair named exactly name (case matters); empty when there is none.
    UString getHeader(UString const& name) const;
    UString getSender() const { return getHeader(US("From")); }
    UString getRecipients() const { return getHeader(US("To")); }

private:
    std::vector<std::pair<UString, UString>> m_headers;
};

// The header set of a mail the recorder sends: from the global setting "email_from", to recipients
// or, when those are empty, the global "email_defaultrcpt", dated now. The settings are read on each
// call; without global settings both are empty.
EmailMessageHeaders generateDefaultEmailHeader(UString const& subject, UString const& recipients);

// The building blocks of the header text, exposed for their tests.

// The value read as an unsigned 64-bit number in base 36 (digits 0-9 and A-Z, most significant
// first, no leading zeros; 0 gives "0").
UString numToBase36(std::int64_t value);

// The UTF-8 bytes of value with each run of bytes from 0x80 up written as one "B" encoded word of
// UTF-8; an "=?" pair met where a run could start is encoded itself, so that no encoded word can be
// forged from plain text. Bytes below 0x80 (CR and LF included) pass unchanged, so a value may
// continue on a folded line. The result holds only bytes below 0x80.
std::string encodeHeader(UString const& value);

// The file name with a backslash before every double quote; backslashes are not doubled.
UString escapeFilename(UString const& name);

// "<" time "." random "@" domain ">", both numbers in base 36. The domain is what follows the one
// at sign of sender, as it stands; a sender that is empty or holds no or several at signs, or whose
// domain part is empty, gives the domain of messageIdFallbackSender.
UString generateMessageId_impl(UString const& sender, std::int64_t time, std::int64_t random);
// The id for now: local time in ms and a fresh random value.
UString generateMessageId(UString const& sender);

// Where a Message-ID takes its domain from when the sender has none.
inline constexpr char messageIdFallbackSender[] = "recorder@mail.example";

} // namespace dvr
