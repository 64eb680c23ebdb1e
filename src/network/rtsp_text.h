// The text tools of the RTSP client: the header list of requests and replies, reply header and
// status line parsing, quoted challenge parameters, and the host, port and request URI of a stream.
#pragma once

#include <wx/string.h>

#include <map>
#include <string_view>

// Header names and values in case-insensitive name order, the order in which requests write them.
// Names that differ only in case are one header; a name keeps the spelling it was first set with.
// A plain value; one thread at a time.
class RTSPAttributeList {
public:
    struct wxStringNoCaseComparison {
        bool operator()(wxString const& a, wxString const& b) const { return a.CmpNoCase(b) < 0; }
    };
    using Map = std::map<wxString, wxString, wxStringNoCaseComparison>;

    // The value of the header, "" when absent.
    wxString get(wxString const& key) const;
    // Inserts the header or replaces its value.
    void set(wxString const& key, wxString const& value);
    bool empty() const { return m_values.empty(); }
    std::size_t size() const { return m_values.size(); }
    Map::const_iterator begin() const { return m_values.begin(); }
    Map::const_iterator end() const { return m_values.end(); }

private:
    Map m_values;
};

// Stores one reply header line "Key: value" (the text after the colon, one leading space removed;
// a line without a colon is a key with an empty value). A Content-Length header sets len and a CSeq
// header sets cseq and gotcseq, each only when its value begins with a decimal number.
// Bytes received from a peer as text: well-formed UTF-8 only, anything else (encoded surrogates,
// overlong forms, stray bytes) gives the empty text, which no reader takes for a valid line.
wxString peerText(std::string_view bytes);

void parseKeyAndValue(wxString const& line, RTSPAttributeList& attrs, long& len, long& cseq, bool& gotcseq);

// The reason phrase of a status line whose first word was already read ("/1.0 200 OK" gives "OK");
// returnCode gets the status code, and is left alone when the second word is no number.
wxString parseErrorAndCode(wxString const& line, long& returnCode);

// The quoted value of key="..." in an authentication challenge: the text after the quote up to the
// next quote or the end; "" when key=" does not occur. A plain substring search, so the key may match
// the end of a longer name.
wxString extractValue(wxString const& key, wxString const& text);

// The host of an rtsp://host[:port]/... URI, an IPv6 host without its brackets. port is set only
// when the URI names one from 1 to 65534; it keeps its value otherwise.
wxString butcherHostFromUri(wxString const& uri, int& port);

// "rtsp://host:port/" followed by the path of uri (its text after the third "/"): the request URI
// rebuilt with the given host and port. The caller puts brackets around an IPv6 host.
wxString realWTF(wxString const& host, wxString const& uri, int port);
