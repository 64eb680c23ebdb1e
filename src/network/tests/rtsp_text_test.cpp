// Tests of the RTSP text tools: header lines, status lines, challenge values, URI host and port,
// and the rebuilt request URI.
#include "network/rtsp_text.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

// The text is copied before the temporary UTF-8 buffer goes away at the end of the statement.
std::string textOf(wxString const& text)
{
    return std::string(text.utf8_str().data());
}

} // namespace

SUITE(RTSPText)
{
    TEST(HeaderLines)
    {
        // The key is the name used for the lookup and may differ in case from the one in the line.
        // The last three fields are the expected values of parseKeyAndValue's output arguments.
        struct Case {
            char const* line;
            char const* key;
            char const* value;
            long len;
            long cseq;
            bool gotcseq;
        };
        // One space after the colon is dropped and a second one is kept, as the Session row shows.
        // A number may be followed by other text ("7 trailing" gives 7), but one too large for a
        // long leaves len at 0 while the value's text is still stored.
        Case const cases[] = {
            {"Server: Rtsp Server/2.0", "Server", "Rtsp Server/2.0", 0, 0, false},
            {"Content-Length: 470", "Content-Length", "470", 470, 0, false},
            {"content-length: 470", "Content-Length", "470", 470, 0, false},
            {"CSeq: 3", "cseq", "3", 0, 3, true},
            {"CSeq:7 trailing", "CSeq", "7 trailing", 0, 7, true},
            {"CSeq: abc", "CSeq", "abc", 0, 0, false},
            {"Content-Length: 99999999999999999999999", "Content-Length", "99999999999999999999999", 0, 0, false},
            {"NoColon", "NoColon", "", 0, 0, false},
            {"Session:  12345;timeout=60", "Session", " 12345;timeout=60", 0, 0, false},
        };
        for (Case const& c : cases) {
            // The list and the outputs start anew for each row, so a number or flag from the row
            // before cannot pass for this one's result.
            RTSPAttributeList attrs;
            long len = 0;
            long cseq = 0;
            bool gotcseq = false;
            parseKeyAndValue(c.line, attrs, len, cseq, gotcseq);
            CHECK_CASE_EQUAL(c.line, std::string(c.value), textOf(attrs.get(c.key)));
            CHECK_CASE_EQUAL(c.line, c.len, len);
            CHECK_CASE_EQUAL(c.line, c.cseq, cseq);
            CHECK_CASE_EQUAL(c.line, c.gotcseq, gotcseq);
        }
    }

    TEST(AttributeListIsCaseInsensitiveAndKeepsTheFirstSpelling)
    {
        RTSPAttributeList attrs;
        CHECK(attrs.empty());
        attrs.set("key", "value");
        attrs.set("key2", "value2");
        // This differs from the first key only in case, so it replaces that value and adds no
        // entry: the size stays 2 and the stored name stays "key".
        attrs.set("Key", "again");
        CHECK_EQUAL(std::string("again"), textOf(attrs.get("KEY")));
        CHECK_EQUAL(std::string("value2"), textOf(attrs.get("key2")));
        CHECK_EQUAL(std::string(""), textOf(attrs.get("nothere")));
        CHECK_EQUAL(2u, attrs.size());
        CHECK_EQUAL(std::string("key"), textOf(attrs.begin()->first));
        attrs.set("B", "b");
        attrs.set("a", "a");
        std::string order;
        for (auto const& entry : attrs)
            order += textOf(entry.first) + ",";
        // The order ignores case too: by plain character codes "B" would come before "a".
        CHECK_EQUAL(std::string("a,B,key,key2,"), order);
    }

    TEST(StatusLines)
    {
        long code = 0;
        CHECK_EQUAL(std::string("OK"), textOf(parseErrorAndCode("/1.0 200 OK", code)));
        CHECK_EQUAL(200, code);
        // The code is set back so that the next check can tell a 200 left from the line above from
        // one read out of "200 OK", which lacks the version in front.
        code = 0;
        CHECK_EQUAL(std::string(""), textOf(parseErrorAndCode("200 OK", code)));
        CHECK_EQUAL(0, code);
        CHECK_EQUAL(std::string("Not Found Here"), textOf(parseErrorAndCode("RTSP/1.0 404 Not Found Here", code)));
        CHECK_EQUAL(404, code);
        CHECK_EQUAL(std::string(""), textOf(parseErrorAndCode("", code)));
        // An empty line leaves the caller's code as it was, here the 404 of the line before. A
        // caller must not take the code alone as a sign that a status line was read.
        CHECK_EQUAL(404, code);
    }

    TEST(ChallengeValues)
    {
        struct Case {
            char const* key;
            char const* text;
            char const* value;
        };
        // The key selects among several quoted values: from the same Digest text "realm" gives cam
        // and "nonce" gives abc. A value whose closing quote is missing runs to the end of the
        // text.
        Case const cases[] = {
            {"answer", "answer=\"42\";", "42"},
            {"answer", "answer=\"42", "42"},
            {"answer", "question=\"42\"", ""},
            {"", "x=\"7\"", "7"},
            {"key", "", ""},
            {"realm", "Digest realm=\"cam\", nonce=\"abc\"", "cam"},
            {"nonce", "Digest realm=\"cam\", nonce=\"abc\"", "abc"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.text, std::string(c.value), textOf(extractValue(c.key, c.text)));
    }

    TEST(HostAndPortFromUri)
    {
        struct Case {
            char const* uri;
            char const* host;
            int port;
        };
        // Port 0 stands for no usable port: 65534 is the highest accepted, while 65535 and -5 give
        // 0. A colon counts only within the host part, so "/video:" names no port, and an IPv6
        // host comes back without its brackets although it holds colons itself.
        Case const cases[] = {
            {"rtsp://localhost/video", "localhost", 0},
            {"rtsp://192.0.2.1:6664/video", "192.0.2.1", 6664},
            {"/localhost/video", "video", 0},
            {"rtsp://localhost:/v", "localhost", 0},
            {"rtsp://localhost/video:", "localhost", 0},
            {"rtsp://localhost:65535/v", "localhost", 0},
            {"rtsp://localhost:65534/v", "localhost", 65534},
            {"rtsp://localhost:-5/v", "localhost", 0},
            {"rtsp://[::1]:554/axis-media/media.amp", "::1", 554},
            {"rtsp://[::1]:/v", "::1", 0},
            {"rtsp://[fd8e:137e:39d1:eafa:192:168:0:30]:554/v", "fd8e:137e:39d1:eafa:192:168:0:30", 554},
            {"", "", 0},
        };
        for (Case const& c : cases) {
            int port = 0;
            CHECK_CASE_EQUAL(c.uri, std::string(c.host), textOf(butcherHostFromUri(c.uri, port)));
            CHECK_CASE_EQUAL(c.uri, c.port, port);
        }
    }

    TEST(RebuiltRequestUri)
    {
        struct Case {
            char const* host;
            char const* uri;
            int port;
            char const* result;
        };
        Case const cases[] = {
            {"192.0.2.1", "rtsp://192.0.2.1:6664/video", 6664, "rtsp://192.0.2.1:6664/video"},
            {"192.0.2.1", "rtsp://192.0.2.50:6664/video", 6664, "rtsp://192.0.2.1:6664/video"},
            {"[::1]", "rtsp://[::1]:554/axis-media/media.amp", 554, "rtsp://[::1]:554/axis-media/media.amp"},
            {"192.0.2", "rtsp:192.0.2.1:6664/video", 6664, "rtsp://192.0.2:6664/"},
            {"192.0.2.2", "rtsp", 6664, "rtsp://192.0.2.2:6664/"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.uri, std::string(c.result), textOf(realWTF(c.host, c.uri, c.port)));
    }
}
