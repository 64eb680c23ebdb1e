// The text of outgoing mail: base 36, encoded words, Message-IDs, the header block, attachments and
// the two mail layouts.
#include "mail/email_message.h"

#include "testing/case_check.h"
#include "tools/timestamp.h"

#include <UnitTest++/UnitTestPP.h>

#include <wx/datetime.h>

#include <regex>
#include <string>
#include <vector>

// Checks the text of outgoing mail from the smallest pieces up: base 36 numbers, encoded header
// words, file names and Message-IDs first, then the header block, base64 lines and complete mails.
// The helper linesOf() cuts generated text at CR LF, so layouts are compared by line number. A
// fixed sample date and sample headers make everything but the Message-ID predictable, and that
// line is matched by pattern or skipped.
SUITE(EmailMessage)
{

    using dvr::UString;

    UString u8(char const* text)
    {
        return UString::fromUTF8(text);
    }

    // The lines of a text, split at CR LF; the text after the last CR LF is the last line.
    std::vector<std::string> linesOf(std::string const& text)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        // A text that ends in CR LF yields an empty last element: "a\r\n" gives "a" and "". The
        // line counts in the tests below include it.
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        lines.push_back(text.substr(start));
        return lines;
    }

    // A fixed moment, so that header blocks generated at different times carry the same Date line.
    wxDateTime const sampleDate(static_cast<time_t>(1372425098));

    dvr::EmailMessageHeaders sampleHeaders()
    {
        return dvr::EmailMessageHeaders(u8("guard@site.example"), u8("office@site.example"), u8("Aihe"), sampleDate);
    }

    TEST(Base36)
    {
        // Negative values are written as their unsigned 64-bit pattern, so -1 gives the digits of
        // 2^64 - 1 and there is no minus sign. 35 is the last single digit, Z, and 36 is the first
        // number with two.
        struct Case {
            std::int64_t value;
            char const* expected;
        } const cases[] = {{0, "0"},
                           {1234567890, "KF12OI"},
                           {-1, "3W5E11264SGSF"},
                           {-1234567, "3W5E11264206X"},
                           {1484223877, "OJO2H1"},
                           {35, "Z"},
                           {36, "10"}};
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(std::to_string(c.value), c.expected, dvr::numToBase36(c.value).getUTF8());
    }

    TEST(EncodedWordsCoverEachRunOfNonAsciiBytesAndEveryStartOfAWord)
    {
        // Only the bytes that need it are encoded, even in the middle of a word: the two bytes C3
        // A4 become "w6Q=" and their ASCII neighbours stay. A literal "=?" is encoded as well, as
        // "PT8=", since a reader would otherwise take it for the start of an encoded word. A lone
        // "=" is left alone.
        struct Case {
            char const* input;
            char const* expected;
        } const cases[] = {
            {"", ""},
            {"Abc", "Abc"},
            {"ends in =", "ends in ="},
            {"=?", "=?UTF-8?B?PT8=?="},
            {"x=?=y", "x=?UTF-8?B?PT8=?==y"},
            {"t\xC3\xA4h", "t=?UTF-8?B?w6Q=?=h"},
            {"Viestint\xC3\xA4", "Viestint=?UTF-8?B?w6Q=?="},
            {"T\xC3\xA4ss\xC3\xA4 otsikko", "T=?UTF-8?B?w6Q=?=ss=?UTF-8?B?w6Q=?= otsikko"},
            {"P\xC3\xA4\xC3\xA4vartio <a@b.example>", "P=?UTF-8?B?w6TDpA==?=vartio <a@b.example>"},
            {"x=? <a@b.example>", "x=?UTF-8?B?PT8=?= <a@b.example>"},
            // The plain byte that ends a run is copied without the "=?" check.
            {"\xC3\xA4=?b", "=?UTF-8?B?w6Q=?==?b"},
            // An "=?" followed by high bytes is one word with them.
            {"=?\xC3\xA4", "=?UTF-8?B?PT/DpA==?="},
            {"folded\r\n value", "folded\r\n value"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.input, c.expected, dvr::encodeHeader(u8(c.input)));

        // However long, a run is one word: never split or folded.
        std::string longSubject;
        // Sixty letters of two bytes each are 120 bytes, or 40 groups of three, which gives the
        // 160 base64 characters without padding that the pattern asks for.
        for (int i = 0; i < 60; ++i)
            longSubject += "\xC3\xA4";
        std::string const encoded = dvr::encodeHeader(u8(longSubject.c_str()));
        CHECK(std::regex_match(encoded, std::regex("=\\?UTF-8\\?B\\?[A-Za-z0-9+/]{160}\\?=")));
    }

    TEST(EscapedFileNames)
    {
        CHECK_EQUAL("space is ok.png", dvr::escapeFilename(u8("space is ok.png")).getUTF8());
        // Without the C++ escapes, the expected name is quo\"\"tes\".jpg: each quote gets a
        // backslash in front.
        CHECK_EQUAL("quo\\\"\\\"tes\\\".jpg", dvr::escapeFilename(u8("quo\"\"tes\".jpg")).getUTF8());
        // The input holds one backslash and so does the result; backslashes are not doubled.
        CHECK_EQUAL("back\\slash.jpg", dvr::escapeFilename(u8("back\\slash.jpg")).getUTF8());
    }

    TEST(MessageIdsTakeTheSendersDomainOrTheFallback)
    {
        // The part before the dot is the fixed time 1484223877 in base 36, the part after it the
        // random number: 222 is 6 * 36 + 6, hence "66". The fallback domain is used when the
        // sender has no "@", nothing after it, or more than one.
        struct Case {
            char const* sender;
            std::int64_t random;
            char const* expected;
        } const cases[] = {
            {"alarm@site.example", 56789123, "<OJO2H1.XT6RN@site.example>"},
            {"alarm@site.example", 12345678, "<OJO2H1.7CLZI@site.example>"},
            {"", 443322, "<OJO2H1.9I2I@mail.example>"},
            {"@", 0, "<OJO2H1.0@mail.example>"},
            {"nobody", 11, "<OJO2H1.B@mail.example>"},
            {"nobody@", 222, "<OJO2H1.66@mail.example>"},
            {"a@b@c.example", 3333, "<OJO2H1.2KL@mail.example>"},
            {"Alarm <alarm@site.example>", 44444, "<OJO2H1.YAK@site.example>>"},
        };
        // The _impl form takes the time and the random number as arguments, which makes the whole
        // identifier predictable.
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.sender, c.expected,
                             dvr::generateMessageId_impl(u8(c.sender), 1484223877, c.random).getUTF8());
    }

    TEST(HeaderBlock)
    {
        dvr::EmailMessageHeaders headers = sampleHeaders();
        std::vector<std::string> const lines = linesOf(headers.generate().getUTF8());
        // The date text comes from the same formatter as the sample date, so this checks where the
        // Date line stands, not how a date is written.
        std::vector<std::string> const expected = {"Date: " + ts::RFC822Date(sampleDate).getUTF8(),
                                                   "From: guard@site.example",
                                                   "To: office@site.example",
                                                   "Subject: Aihe",
                                                   "MIME-Version: 1.0",
                                                   "Content-Type: text/plain; charset=UTF-8; format=flowed",
                                                   "Content-Transfer-Encoding: 8bit",
                                                   ""};
        // The Message-ID, seven more headers and the empty text after the last CR LF make nine.
        // REQUIRE guards the comparison below, which reads eight elements from the second line on.
        REQUIRE CHECK_EQUAL(9u, lines.size());
        CHECK(std::regex_match(lines[0], std::regex("Message-ID: <[0-9A-Z]+\\.[0-9A-Z]+@site\\.example>")));
        CHECK(std::equal(expected.begin(), expected.end(), lines.begin() + 1));

        // Two blocks differ only in the Message-ID.
        std::vector<std::string> const again = linesOf(headers.generate().getUTF8());
        // Each call of generate() makes a new Message-ID, so generating the same headers twice
        // does not give the same text.
        CHECK(lines[0] != again[0]);
        CHECK(std::equal(lines.begin() + 1, lines.end(), again.begin() + 1));

        // A lower-case name is another header; a second From is written but the first is the sender.
        headers.addCustomHeader(u8("mime-version"), u8("1.0"));
        headers.addCustomHeader(u8("From"), u8("second@site.example"));
        std::string const block = headers.generate().getUTF8();
        // Custom headers come in the order they were added and before the default MIME lines. The
        // default MIME-Version is still written, because "mime-version" does not match it.
        CHECK(block.find("\r\nmime-version: 1.0\r\nFrom: second@site.example\r\nMIME-Version: 1.0\r\n") !=
              std::string::npos);
        CHECK_EQUAL("guard@site.example", headers.getSender().getUTF8());

        // In its exact spelling, a MIME-Version from the caller replaces the default MIME lines,
        // so the transfer encoding is no longer written. A caller that sets it must supply the
        // encoding too.
        headers.addCustomHeader(u8("MIME-Version"), u8("1.0"));
        CHECK(headers.generate().getUTF8().find("Content-Transfer-Encoding") == std::string::npos);
    }

    TEST(Base64LinesOf76Characters)
    {
        // 57 bytes fill one line of 76 characters. For 309 bytes, five full lines take 285, and
        // the remaining 24 give 32 characters. No data at all still gives one empty line.
        struct Case {
            unsigned bytes;
            std::vector<std::size_t> lineLengths;
        } const cases[] = {{0, {0}},      {1, {4}},        {57, {76}},
                           {60, {76, 4}}, {114, {76, 76}}, {309, {76, 76, 76, 76, 76, 32}}};
        for (Case const& c : cases) {
            std::string const data(c.bytes, '\x7F');
            std::vector<std::string> lines = linesOf(dvr::base64Lines(data.data(), c.bytes));
            CHECK_CASE_EQUAL(std::to_string(c.bytes), "", lines.back()); // every line ends with CR LF
            // Drops the empty text after the last CR LF, so that only real lines are measured.
            lines.pop_back();
            std::vector<std::size_t> lengths;
            for (std::string const& line : lines)
                lengths.push_back(line.size());
            CHECK_CASE(std::to_string(c.bytes), lengths == c.lineLengths);
        }
    }

    TEST(PlainAndMultipartMails)
    {
        dvr::EmailMessage message(sampleHeaders(), u8("Hej!"));
        std::vector<std::string> plain = linesOf(message.generate().getUTF8());
        // Eight header lines, the empty line that separates them from the body, and the body
        // itself.
        REQUIRE CHECK_EQUAL(10u, plain.size());
        CHECK_EQUAL("", plain[8]);
        CHECK_EQUAL("Hej!", plain[9]);

        message.setBody(u8("The body."));
        // The single byte "x" becomes "eA==", the only data line of the attachment in the list
        // below.
        message.addAttachment(dvr::EmailAttachment(u8("test.jpg"), "x", 1, u8("image/jpeg")));
        std::vector<std::string> const mixed = linesOf(message.generate().getUTF8());
        std::vector<std::string> const expected = {"Subject: Aihe",
                                                   "MIME-Version: 1.0",
                                                   "Content-Type: multipart/mixed;",
                                                   " boundary=\"boundary1984\"",
                                                   "",
                                                   "This is a multi-part message in MIME format.",
                                                   "--boundary1984",
                                                   "Content-Type: text/plain; charset=UTF-8; format=flowed",
                                                   "Content-Transfer-Encoding: 8bit",
                                                   "",
                                                   "The body.",
                                                   "--boundary1984",
                                                   "Content-Type: image/jpeg;",
                                                   " name=\"test.jpg\"",
                                                   "Content-Transfer-Encoding: base64",
                                                   "Content-Disposition: attachment;",
                                                   " filename=\"test.jpg\"",
                                                   "",
                                                   "eA==",
                                                   "--boundary1984--"};
        // Message-ID, Date, From and To come first and are skipped by the offset of 4; the 20
        // expected lines make up the rest. The exact count also shows that no CR LF follows the
        // closing delimiter.
        REQUIRE CHECK_EQUAL(24u, mixed.size());
        CHECK(std::equal(expected.begin(), expected.end(), mixed.begin() + 4));

        // An empty body leaves out the text part: two delimiters in a row.
        message.setBody(UString());
        std::vector<std::string> const bare = linesOf(message.generate().getUTF8());
        // Four lines fewer than before: the two headers of the text part, its empty line and the
        // body.
        REQUIRE CHECK_EQUAL(20u, bare.size());
        CHECK_EQUAL("--boundary1984", bare[10]);
        CHECK_EQUAL("--boundary1984", bare[11]);

        // A body ending in CR LF gets an empty line before the next delimiter; a quoted name keeps its
        // backslashes in both parameters and a non-ASCII name goes out as raw UTF-8.
        message.setBody(u8("Tilatut pikselit!\r\n"));
        // Attachments add up while setBody replaces the body, so the mail now carries three files,
        // test.jpg among them.
        message.addAttachment(dvr::EmailAttachment(u8("puna\"pikseli.jpg"), "y", 1, u8("image/jpeg")));
        message.addAttachment(dvr::EmailAttachment(u8("p\xC3\xA4iv\xC3\xA4.jpg"), "z", 1, u8("image/jpeg")));
        std::string const text = message.generate().getUTF8();
        // The first CR LF belongs to the body and the second is put before the delimiter, which is
        // how the empty line arises.
        CHECK(text.find("Tilatut pikselit!\r\n\r\n--boundary1984\r\n") != std::string::npos);
        CHECK(text.find(" name=\"puna\\\"pikseli.jpg\"\r\n") != std::string::npos);
        CHECK(text.find(" filename=\"puna\\\"pikseli.jpg\"\r\n") != std::string::npos);
        CHECK(text.find(" name=\"p\xC3\xA4iv\xC3\xA4.jpg\"\r\n") != std::string::npos);
        // The caller's header set is unchanged by the multipart pairs.
        CHECK(message.getHeaders().getHeader(u8("MIME-Version")).empty());
    }

} // SUITE(EmailMessage)
