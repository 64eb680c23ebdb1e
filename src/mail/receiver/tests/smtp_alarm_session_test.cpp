// The alarm receiver's dialogue and mail parsing without a socket: replies, dot rules, the size cap,
// encoded words and header lines.
#include "mail/receiver/smtp_alarm_session.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

// Drives an SMTPAlarmSession line by line and checks the replies and mails it gives back, with no
// socket in between. The helper dialogue() feeds the lines in order and flattens each Outcome into
// strings, so a test can compare a whole conversation at once. State lives in the session object:
// tests of single commands take a fresh one, while tests of sequences keep one throughout. The
// last two tests leave the session aside and run tables of input through RFC2047decode and
// getSubjectAndBody.
SUITE(SMTPAlarmSession)
{

    using dvr::SMTPAlarmSession;

    // The replies to the lines, as "code text", one per line.
    std::vector<std::string> dialogue(SMTPAlarmSession & session, std::vector<std::string> const& lines,
                                      std::vector<std::string>* mails = nullptr)
    {
        std::vector<std::string> replies;
        for (std::string const& line : lines) {
            // The second argument marks a line that was too long; false sends the text through
            // normal command or data handling.
            SMTPAlarmSession::Outcome const outcome = session.onLine(line, false);
            for (auto const& reply : outcome.replies)
                replies.push_back(std::to_string(reply.code) + " " + reply.text);
            // A mail comes only with the outcome of the line that completes it, so most lines add
            // nothing here. Finished mails are appended, which lets one vector collect them over
            // several calls.
            if (outcome.mail && mails != nullptr)
                mails->push_back(*outcome.mail);
        }
        return replies;
    }

    TEST(RepliesToCommands)
    {
        struct Case {
            char const* line;
            char const* reply;
        } const cases[] = {
            {"EHLO camera", "250 Ok"},
            {"ehlo", "250 Ok"},
            {"HeLo x", "250 Ok"},
            {"HELP", "500 Syntax error, command unrecognized"},
            {"AUTH PLAIN AGEAYg==", "500 Syntax error, command unrecognized"},
            {"", "500 Syntax error, command unrecognized"},
            {"QUI", "500 Syntax error, command unrecognized"},
            {"RCPT TO:<a@b.example>", "250 Ok"},
            {"NOOP", "250 Ok"},
            {"RSET", "250 Ok"},
            {"VRFY someone", "252 Cannot VRFY user, but will accept message"},
            {"QUIT", "221 Bye"},
        };
        // A new session for each case keeps a command such as RCPT or QUIT from influencing the
        // reply to the next.
        for (Case const& c : cases) {
            SMTPAlarmSession session;
            std::vector<std::string> const replies = dialogue(session, {c.line});
            // Comparing whole vectors also proves that the command gave exactly one reply.
            CHECK_CASE(c.line, replies == std::vector<std::string>{c.reply});
        }
        SMTPAlarmSession session;
        CHECK(session.onLine("QUIT", false).quit);
        // An unknown command answers 500 too, so the code alone does not show that the flag was
        // honoured; the text checked next tells the two apart.
        CHECK_EQUAL("500", std::to_string(session.onLine("x", true).replies.at(0).code));
        CHECK_EQUAL("Command line too long", session.onLine("x", true).replies.at(0).text);
    }

    TEST(MailSequenceAndDotRules)
    {
        SMTPAlarmSession session;
        std::vector<std::string> mails;
        // Twelve lines give six replies: one for each of the five commands up to DATA, none for
        // the six lines of the mail, and one for the closing dot.
        std::vector<std::string> const replies =
            dialogue(session,
                     {"MAIL FROM:<a@b>", "MAIL FROM:<a@b>", "RSET", "MAIL FROM:<a@b>", "DATA", "Subject: x", "", "..",
                      ".text", "QUIT", "", "."},
                     &mails);
        std::vector<std::string> const expected = {"250 Ok", "503 Bad sequence of commands",        "250 Ok",
                                                   "250 Ok", "354 End data with <CR><LF>.<CR><LF>", "250 Ok"};
        CHECK(replies == expected);
        // REQUIRE ends the test when the count is wrong, so mails[0] below is not read from an
        // empty vector.
        REQUIRE CHECK_EQUAL(1u, mails.size());
        // In the data a doubled dot is one dot, and QUIT is a line of the mail.
        CHECK_EQUAL("Subject: x\r\n\r\n.\r\ntext\r\nQUIT\r\n\r\n", mails[0]);
        CHECK(session.state() == SMTPAlarmSession::State::Ready);
        // DATA needs no MAIL before it.
        CHECK(dialogue(session, {"DATA", "."}, &mails) ==
              (std::vector<std::string>{"354 End data with <CR><LF>.<CR><LF>", "250 Ok"}));
        // The second mail had no lines between DATA and the dot, yet it is still handed out as a
        // mail.
        CHECK_EQUAL(2u, mails.size());
    }

    TEST(AnOversizedMailIsReadToItsEndAndRefused)
    {
        SMTPAlarmSession session;
        session.onLine("DATA", false);
        std::string const line(60000, 'x');
        // The division rounds down, so one extra line already passes the cap and the second leaves
        // a margin. With a cap of 100000, for example, 100000 / 60000 + 2 is 3 lines, or 180000
        // bytes.
        std::size_t lines = SMTPAlarmSession::sc_maxMailBytes / line.size() + 2;
        // Passing the cap changes nothing visible yet: a reply in the middle of the data would
        // break the dialogue, so the refusal waits for the dot.
        for (std::size_t i = 0; i < lines; ++i)
            CHECK(session.onLine(line, false).replies.empty());
        SMTPAlarmSession::Outcome const end = session.onLine(".", false);
        CHECK(!end.mail);
        REQUIRE CHECK_EQUAL(1u, end.replies.size());
        CHECK_EQUAL(552, end.replies[0].code);
        // The session goes on: the next mail is taken.
        session.onLine("DATA", false);
        session.onLine("Subject: small", false);
        CHECK(session.onLine(".", false).mail.has_value());
    }

    TEST(EncodedWordsDecode)
    {
        // Words that cannot be decoded, through another charset, an unknown encoding letter, bad
        // base64 or a missing end, come back as they were written. In Q words "_" is a space and
        // hex digits may be in either case.
        struct Case {
            char const* input;
            char const* expected;
        } const cases[] = {
            {"=?UTF-8?B?VMOkc3PDpCBvdHNpa2tv?=", "T\xC3\xA4ss\xC3\xA4 otsikko"},
            {"=?utf-8?b?VMOkc3PDpCBvdHNpa2tv?=", "T\xC3\xA4ss\xC3\xA4 otsikko"},
            {"=?UTF-8?Q?Re:_Ty=c3=b6suojeluvaalit?=", "Re: Ty\xC3\xB6suojeluvaalit"},
            {"=?UTF-8?q?Re:_Ty=C3=B6suojeluvaalit?=", "Re: Ty\xC3\xB6suojeluvaalit"},
            {"before =?UTF-8?B?w6Q=?= after", "before \xC3\xA4 after"},
            {"before =?UTF-8?Q?=C3=A4?= after", "before \xC3\xA4 after"},
            {"=?UTF-8?B?w6TDpA?=", "\xC3\xA4\xC3\xA4"}, // a last group of two characters still gives its bytes
            {"=?ISO-8859-1?Q?a?=", "=?ISO-8859-1?Q?a?="},
            {"=?UTF-8?X?a?=", "=?UTF-8?X?a?="},
            {"=?UTF-8?B?!!!!?=", "=?UTF-8?B?!!!!?="},
            {"=?UTF-8?B?/w==?=", ""}, // not UTF-8: no text for the word
            {"", ""},
            {"=?", "=?"},
            {"=", "="},
            {"=?UTF-8?B?VlM", "=?UTF-8?B?VlM"},
            {"=?UTF-8?Q?Re:_Ty=", "=?UTF-8?Q?Re:_Ty="},
            {"=?UTF-8?Q?Re:_Ty=c", "=?UTF-8?Q?Re:_Ty=c"},
            {"=?UTF-8?Q?Re:_Ty=cxyz", "=?UTF-8?Q?Re:_Ty=cxyz"},
            {"=?UTF-8?Q?Re:_Ty=xyz", "=?UTF-8?Q?Re:_Ty=xyz"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.input, c.expected, dvr::RFC2047decode(c.input).getUTF8());
    }

    TEST(SubjectAndBody)
    {
        // In the folded case the line break goes and one blank stays between "Motion" and "at
        // gate". Blanks after the colon are dropped, those at the end are kept.
        struct Case {
            char const* name;
            char const* message;
            char const* subject;
            char const* body;
        } const cases[] = {
            {"plain", "Subject: Testi\r\n\r\nTestiviesti.\r\n", "Testi", "Testiviesti.\r\n"},
            {"folded", "Subject: Motion\r\n at gate\r\nFrom: x\r\n\r\nb", "Motion at gate", "b"},
            {"leading empty line", "\r\nSubject: s\r\n\r\nb", "s", "b"},
            {"no empty line", "Subject: s\r\nFrom: x\r\n", "s", ""},
            {"no subject", "From: x\r\n\r\nb", "", "b"},
            {"later line wins, name in any case", "Subject: a\r\nSUBJECT: b\r\n\r\n", "b", ""},
            {"trailing blanks stay", "Subject:  \t spaced  \r\n\r\n", "spaced  ", ""},
        };
        for (Case const& c : cases) {
            // Declared inside the loop so that "no subject" is compared with an empty string and
            // not with the "s" left by the case before it.
            dvr::UString subject;
            dvr::UString body;
            dvr::getSubjectAndBody(c.message, subject, body);
            CHECK_CASE_EQUAL(c.name, c.subject, subject.getUTF8());
            CHECK_CASE_EQUAL(c.name, c.body, body.getUTF8());
        }
    }

} // SUITE(SMTPAlarmSession)
