// The header block of an outgoing mail: encoded words, the Message-ID and the default header set.
#include "mail/email_message_headers.h"

#include "mail/mail_services.h"
#include "objects/setting_set.h"
#include "tools/base64.h"
#include "tools/random.h"
#include "tools/timestamp.h"

#include <wx/datetime.h>
#include <wx/time.h>

#include <algorithm>
#include <cstring>

namespace dvr {

namespace {

bool isHigh(char byte)
{
    return (static_cast<unsigned char>(byte) & 0x80) != 0;
}

} // namespace

UString numToBase36(std::int64_t value)
{
    static char const digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto remaining = static_cast<std::uint64_t>(value);
    std::string text;
    do {
        text += digits[remaining % 36];
        remaining /= 36;
    } while (remaining != 0);
    std::reverse(text.begin(), text.end());
    return UString::fromUTF8(text);
}

std::string encodeHeader(UString const& value)
{
    std::string const& bytes = value.getUTF8();
    std::size_t const n = bytes.size();
    std::string output;
    std::size_t position = 0;
    while (position < n) {
        std::string run;
        if (bytes[position] == '=' && position + 1 < n && bytes[position + 1] == '?') {
            run = "=?";
            position += 2;
        }
        while (position < n && isHigh(bytes[position]))
            run += bytes[position++];
        if (!run.empty())
            output += "=?UTF-8?B?" + base64encode(run.data(), static_cast<unsigned>(run.size())) + "?=";
        // The byte that ends a run is plain; an "=?" starting there is copied as it stands.
        if (position < n)
            output += bytes[position++];
    }
    return output;
}

UString escapeFilename(UString const& name)
{
    return name.replaceAllCopy(US("\""), US("\\\""));
}

UString generateMessageId_impl(UString const& sender, std::int64_t time, std::int64_t random)
{
    std::string const fallback = messageIdFallbackSender;
    std::string const fallbackDomain = fallback.substr(fallback.find('@') + 1);
    std::string const& text = sender.getUTF8();
    std::string domain;
    if (!text.empty() && std::count(text.begin(), text.end(), '@') == 1)
        domain = text.substr(text.find('@') + 1);
    if (domain.empty())
        domain = fallbackDomain;
    return US("<") + numToBase36(time) + US(".") + numToBase36(random) + US("@") + UString::fromUTF8(domain) + US(">");
}

UString generateMessageId(UString const& sender)
{
    return generateMessageId_impl(sender, wxGetLocalTimeMillis().GetValue(), Random::get(0, 9223372036854775807LL));
}

EmailMessageHeaders::EmailMessageHeaders(UString const& from, UString const& to, UString const& subject,
                                         wxDateTime const& date)
{
    // wxDefaultDateTime is the one invalid date.
    wxDateTime const when = date.IsValid() ? date : wxDateTime::Now();
    addCustomHeader(US("Date"), ts::RFC822Date(when));
    addCustomHeader(US("From"), from);
    addCustomHeader(US("To"), to);
    addCustomHeader(US("Subject"), subject);
}

void EmailMessageHeaders::addCustomHeader(UString const& name, UString const& value)
{
    m_headers.emplace_back(name, value);
}

UString EmailMessageHeaders::getHeader(UString const& name) const
{
    for (auto const& [key, value] : m_headers)
        if (key == name)
            return value;
    return UString();
}

UString EmailMessageHeaders::generate() const
{
    std::string block = "Message-ID: " + generateMessageId(getSender()).getUTF8() + "\r\n";
    bool hasMimeVersion = false;
    for (auto const& [name, value] : m_headers) {
        block += name.getUTF8() + ": " + encodeHeader(value) + "\r\n";
        hasMimeVersion = hasMimeVersion || name == US("MIME-Version");
    }
    if (!hasMimeVersion)
        block += "MIME-Version: 1.0\r\n"
                 "Content-Type: text/plain; charset=UTF-8; format=flowed\r\n"
                 "Content-Transfer-Encoding: 8bit\r\n";
    // Names are the caller's own UTF-8 and values are ASCII now, so the block is valid UTF-8.
    return UString::fromUTF8(block);
}

EmailMessageHeaders generateDefaultEmailHeader(UString const& subject, UString const& recipients)
{
    UString to = recipients;
    UString from;
    if (dvrSettingSet const* const settings = mailServices().mailSettings()) {
        if (to.empty())
            to = settings->getS("email_defaultrcpt");
        from = settings->getS("email_from");
    }
    return EmailMessageHeaders(from, to, subject, wxDefaultDateTime);
}

} // namespace dvr
