// Parsing and building the small texts of the RTSP client.
#include "network/rtsp_text.h"

#include "text/utf8.h"

#include <limits>
#include <string>

namespace {

// The leading decimal number of the text (optional sign); false when it does not begin with one.
bool leadingNumber(wxString const& text, long& value)
{
    std::string const bytes(text.utf8_str().data());
    std::size_t i = 0;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';
    if (i >= bytes.size() || bytes[i] < '0' || bytes[i] > '9')
        return false;
    long result = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        // A number beyond the range of long is no number here: a peer must not overflow it.
        if (result > (std::numeric_limits<long>::max() - 9) / 10)
            return false;
        result = result * 10 + (bytes[i] - '0');
    }
    value = negative ? -result : result;
    return true;
}

} // namespace

wxString peerText(std::string_view bytes)
{
    if (dvr::findInvalidUTF8(bytes) != std::string_view::npos)
        return wxString();
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

wxString RTSPAttributeList::get(wxString const& key) const
{
    auto const found = m_values.find(key);
    return found == m_values.end() ? wxString() : found->second;
}

void RTSPAttributeList::set(wxString const& key, wxString const& value)
{
    auto const found = m_values.find(key);
    if (found == m_values.end())
        m_values.emplace(key, value);
    else
        found->second = value;
}

void parseKeyAndValue(wxString const& line, RTSPAttributeList& attrs, long& len, long& cseq, bool& gotcseq)
{
    wxString const key = line.BeforeFirst(':');
    wxString value = line.Find(':') == wxNOT_FOUND ? wxString() : line.AfterFirst(':');
    if (value.StartsWith(" "))
        value.Remove(0, 1);
    attrs.set(key, value);
    long number = 0;
    if (key.CmpNoCase("Content-Length") == 0) {
        if (leadingNumber(value, number))
            len = number;
    } else if (key.CmpNoCase("CSeq") == 0) {
        if (leadingNumber(value, number)) {
            cseq = number;
            gotcseq = true;
        }
    }
}

wxString parseErrorAndCode(wxString const& line, long& returnCode)
{
    wxString const rest = line.Find(' ') == wxNOT_FOUND ? wxString() : line.AfterFirst(' ');
    long code = 0;
    if (leadingNumber(rest.BeforeFirst(' '), code))
        returnCode = code;
    return rest.Find(' ') == wxNOT_FOUND ? wxString() : rest.AfterFirst(' ');
}

wxString extractValue(wxString const& key, wxString const& text)
{
    wxString const pattern = key + "=\"";
    int const at = text.Find(pattern);
    if (at == wxNOT_FOUND)
        return wxString();
    return text.Mid(static_cast<size_t>(at) + pattern.length()).BeforeFirst('"');
}

wxString butcherHostFromUri(wxString const& uri, int& port)
{
    wxString const authority = uri.AfterFirst('/').AfterFirst('/').BeforeFirst('/');
    wxString host;
    wxString portPart;
    int const open = authority.Find('[');
    int const close = authority.Find(']', true);
    if (open != wxNOT_FOUND && close != wxNOT_FOUND) {
        portPart = authority.Mid(static_cast<size_t>(close) + 1);
        host = authority.Mid(static_cast<size_t>(open) + 1).BeforeFirst(']');
    } else {
        portPart = authority;
        host = authority.BeforeFirst(':');
    }
    if (portPart.Find(':') != wxNOT_FOUND) {
        long number = 0;
        if (leadingNumber(portPart.AfterFirst(':'), number) && number >= 1 && number <= 65534)
            port = static_cast<int>(number);
    }
    return host;
}

wxString realWTF(wxString const& host, wxString const& uri, int port)
{
    wxString const path = uri.AfterFirst('/').AfterFirst('/').AfterFirst('/');
    return wxString::Format("rtsp://%s:%d/%s", host, port, path);
}
