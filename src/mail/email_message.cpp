// The MIME text of an outgoing mail: the plain-text layout and multipart/mixed with base64 parts.
#include "mail/email_message.h"

#include "tools/base64.h"

#include <cstddef>

namespace dvr {

namespace {

// Every multipart mail uses the same boundary: base64 lines and the header lines here never hold it,
// and the body's own text is not searched for it.
char const* const boundaryLine = "--boundary1984";

} // namespace

std::string base64Lines(void const* data, std::uint32_t size)
{
    std::string const encoded = size == 0 ? std::string() : base64encode(data, size);
    auto const length = static_cast<std::ptrdiff_t>(encoded.size());
    std::string lines;
    std::ptrdiff_t position = 0;
    for (; position < length - 76; position += 76)
        lines.append(encoded, static_cast<std::size_t>(position), 76).append("\r\n");
    lines.append(encoded, static_cast<std::size_t>(position)).append("\r\n");
    return lines;
}

EmailAttachment::EmailAttachment(UString const& name, void const* data, std::uint32_t size, UString mimeType)
    : m_name(escapeFilename(name)), m_mimeType(std::move(mimeType))
{
    if (data != nullptr && size > 0) {
        auto const* const first = static_cast<std::uint8_t const*>(data);
        m_bytes.assign(first, first + size);
    }
}

UString EmailAttachment::generate() const
{
    std::string part = "Content-Type: " + m_mimeType.getUTF8() + ";\r\n";
    part += " name=\"" + m_name.getUTF8() + "\"\r\n";
    part += "Content-Transfer-Encoding: base64\r\n";
    part += "Content-Disposition: attachment;\r\n";
    part += " filename=\"" + m_name.getUTF8() + "\"\r\n";
    part += "\r\n";
    part += base64Lines(m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()));
    return UString::fromUTF8(std::move(part));
}

EmailMessage::EmailMessage(EmailMessageHeaders headers, UString body)
    : m_headers(std::move(headers)), m_body(std::move(body))
{
}

UString EmailMessage::generate() const
{
    if (m_attachments.empty())
        return m_headers.generate() + US("\r\n") + m_body;

    EmailMessageHeaders headers = m_headers;
    headers.addCustomHeader(US("MIME-Version"), US("1.0"));
    headers.addCustomHeader(US("Content-Type"), US("multipart/mixed;\r\n boundary=\"boundary1984\""));
    std::string mail = headers.generate().getUTF8();
    mail += "\r\n";
    mail += "This is a multi-part message in MIME format.\r\n";
    mail += std::string(boundaryLine) + "\r\n";
    if (!m_body.empty()) {
        mail += "Content-Type: text/plain; charset=UTF-8; format=flowed\r\n"
                "Content-Transfer-Encoding: 8bit\r\n"
                "\r\n";
        mail += m_body.getUTF8() + "\r\n";
    }
    for (EmailAttachment const& attachment : m_attachments)
        mail += std::string(boundaryLine) + "\r\n" + attachment.generate().getUTF8();
    mail += std::string(boundaryLine) + "--";
    return UString::fromUTF8(std::move(mail));
}

} // namespace dvr
