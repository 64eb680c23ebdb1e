// Tests of the text type's storage: validation on entry, the five forms, views, copying and moving.
#include "text/ustring.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <boost/optional.hpp>
#include <wx/string.h>

#include "text/utf8.h"

#include <cstring>
#include <sstream>
#include <string>
#include <utility>

namespace {

using dvr::UString;

// The Finnish sample, beginning with a euro sign, in its UTF-8 and wide forms.
std::string const sampleUTF8 = "€ksoottisia merkkejä";
std::wstring const sampleWide = L"\u20ACksoottisia merkkej\u00E4";

// The tests look at one text through its UTF-8, 8-bit, wide, framework string and URL forms. What
// is set through one form must show in the others, and a view read earlier must not outlive a
// change of the text. That is why several tests read a view, change the text and read the view
// again, so the order of their lines matters.
SUITE(UStringStorage)
{
    TEST(UTF8EntryValidatesAndDropsOneLeadingByteOrderMark)
    {
        // For refused input the expected stored text is empty, whatever the object held before.
        struct Case {
            char const* name;
            std::string input;
            bool accepted;
            std::string stored;
        };
        // Inputs with an embedded NUL are built with an explicit length, since a plain literal
        // would end at the NUL and the bytes behind it would go untested. ED A0 80 would be the
        // surrogate U+D800, which UTF-8 does not allow.
        Case const cases[] = {
            {"empty", "", true, ""},
            {"ASCII", "Abcdef", true, "Abcdef"},
            {"J and two a-umlauts", "J\xC3\xA4\xC3\xA4", true, "J\xC3\xA4\xC3\xA4"},
            {"Latin-1", "J\xE4\xE4", false, ""},
            {"FA D1", "\xFA\xD1", false, ""},
            {"mark dropped", "\xEF\xBB\xBF\xC3\x85", true, "\xC3\x85"},
            {"mark alone", "\xEF\xBB\xBF", true, ""},
            {"only one mark dropped", "\xEF\xBB\xBF\xEF\xBB\xBF", true, "\xEF\xBB\xBF"},
            {"mark inside kept", "a\xEF\xBB\xBF", true, "a\xEF\xBB\xBF"},
            {"embedded NUL with valid text behind", std::string("a\0\xC3\xA4", 4), true, std::string("a\0\xC3\xA4", 4)},
            {"invalid byte behind an embedded NUL", std::string("a\0\xFF", 3), false, ""},
            {"surrogate behind an embedded NUL", std::string("\0\xED\xA0\x80", 4), false, ""},
        };
        for (auto const& c : cases) {
            // The object starts out filled, so a refused input must be seen to clear the old text
            // instead of leaving it in place.
            UString text = UString::fromUTF8("held before");
            CHECK_CASE_EQUAL(c.name, c.accepted, text.setUTF8(c.input));
            CHECK_CASE_EQUAL(c.name, c.stored, std::string(text.getUTF8()));

            // Only the try function tells refusal from an accepted empty text: the lone mark gives
            // a set optional holding "", the Latin-1 bytes give an unset one, and fromUTF8 returns
            // the empty string for both.
            boost::optional<UString> const tried = UString::tryFromUTF8(c.input);
            CHECK_CASE_EQUAL(c.name, c.accepted, static_cast<bool>(tried));
            if (tried)
                CHECK_CASE_EQUAL(c.name, c.stored, tried->getUTF8());
            CHECK_CASE_EQUAL(c.name, c.stored, std::string(UString::fromUTF8(c.input).getUTF8()));
            // The constructor from an iterator pair has to validate and drop the mark just like
            // the named functions.
            CHECK_CASE_EQUAL(c.name, c.stored, std::string(UString(c.input.begin(), c.input.end()).getUTF8()));
        }
    }

    TEST(EmptyStringsHaveEmptyViews)
    {
        // The stars rely on both try functions accepting empty input, as dereferencing an unset
        // optional is not allowed.
        for (UString const& text :
             {UString(), UString::fromASCII(""), *UString::tryFromUTF8(""), *UString::tryFromASCII("")}) {
            CHECK(text.empty());
            CHECK(text.getLegacy().empty());
            CHECK(text.getURL().empty());
            CHECK(text.getWX().empty());
            CHECK(text.getWStr().empty());
        }
    }

    // The test needs a process locale whose encoding is UTF-8: only then does the 8-bit form have
    // the same bytes as the UTF-8 form.
    TEST(AllFormsAgreeUnderAUTF8Locale)
    {
        UString const fromWide = UString::fromWStr(sampleWide);
        CHECK_EQUAL(sampleUTF8, fromWide.getUTF8());
        CHECK_EQUAL(sampleUTF8, fromWide.getLegacy());

        UString const fromBytes = UString::fromUTF8(sampleUTF8);
        CHECK(fromBytes.getWStr() == sampleWide);
        CHECK_EQUAL(sampleUTF8, fromBytes.getLegacy());
        CHECK(fromBytes.getWX() == wxString(sampleWide));

        UString const fromLegacy = UString::fromLegacy(sampleUTF8);
        CHECK_EQUAL(sampleUTF8, fromLegacy.getUTF8());
        CHECK(fromLegacy.getWStr() == sampleWide);

        // Goes through the framework string and back: D1 89 is U+0449, and C3 A4 is U+00E4.
        CHECK_EQUAL("\xD1\x89", UString::fromWX(convertFromUTF8("\xD1\x89")).getUTF8());
        CHECK_EQUAL("\xC3\xA4", UString::fromWX(convertFromUTF8("\xC3\xA4")).getUTF8());
    }

    TEST(ASCIIEntryRejectsEightBitBytes)
    {
        struct Case {
            char const* name;
            std::string input;
            bool accepted;
        };
        // 7F is the highest byte accepted, and control characters pass. The last row is given its
        // length of 5, so the check has to go on behind the NUL to find C3.
        Case const cases[] = {
            {"word", "Banaani", true},
            {"sentence", "Ihana simppeli ASCII!", true},
            {"control characters and 7F", "a\x01\x7f", true},
            {"ends in an a-umlaut", "Banaani\xC3\xA4", false},
            {"a-umlaut behind an embedded NUL", std::string("ab\0\xC3\xA4", 5), false},
        };
        for (auto const& c : cases) {
            boost::optional<UString> const tried = UString::tryFromASCII(c.input);
            CHECK_CASE_EQUAL(c.name, c.accepted, static_cast<bool>(tried));
            UString const made = UString::fromASCII(c.input);
            // One byte above 7F empties the whole result; the valid part in front of it is not
            // kept.
            CHECK_CASE_EQUAL(c.name, c.accepted ? c.input : std::string(), std::string(made.getUTF8()));
            if (c.accepted) {
                CHECK_CASE(c.name, made.getWX() == wxString(c.input));
                // Widening byte by byte gives the right wide text here only because accepted bytes
                // are at most 7F, where byte and code point have the same value.
                CHECK_CASE(c.name, made.getWStr() == std::wstring(c.input.begin(), c.input.end()));
            }
        }
        CHECK_EQUAL("Banaani", dvr::US("Banaani").getUTF8());
        // US follows the rule of fromASCII: even valid UTF-8 is refused once it holds a byte above
        // 7F.
        CHECK(dvr::US("Banaani\xC3\xA4").empty());
    }

    TEST(URLViewAndURLEntry)
    {
        struct Case {
            char const* name;
            std::string text;
            std::string encoded;
        };
        // Encoding works on each UTF-8 byte, so ä becomes two escapes, written with small
        // hexadecimal digits. A blank becomes %20, not a plus sign. A percent sign in the text is
        // escaped itself, so "kala%20keitto" becomes "kala%2520keitto" and decodes to the same
        // text again instead of gaining a blank.
        Case const cases[] = {
            {"punctuation", "!\"#%&/()=?*'<>ASdf1234  -_", "!%22%23%25%26%2f()%3d%3f*'%3c%3eASdf1234%20%20-_"},
            {"percent sign", "kala%20keitto", "kala%2520keitto"},
            {"Finnish", "ääni ötökkä", "%c3%a4%c3%a4ni%20%c3%b6t%c3%b6kk%c3%a4"},
            {"Russian", "русский алфавит",
             "%d1%80%d1%83%d1%81%d1%81%d0%ba%d0%b8%d0%b9%20%d0%b0%d0%bb%d1%84%d0%b0%d0%b2%d0%b8%d1%82"},
        };
        for (auto const& c : cases) {
            CHECK_CASE_EQUAL(c.name, c.encoded, std::string(UString::fromUTF8(c.text).getURL()));
            boost::optional<UString> const decoded = UString::tryFromURL(c.encoded);
            CHECK_CASE(c.name, decoded && decoded->getUTF8() == c.text);
        }
        CHECK_EQUAL("kalakeitto", UString::tryFromURL("kalakeitto")->getUTF8());
        // Here, too, the 8-bit input counts as UTF-8, so this check and the next depend on the
        // locale.
        CHECK_EQUAL(std::string("%c3%a4%c3%a4ni%20%c3%b6t%c3%b6kk%c3%a4"), UString::fromLegacy("ääni ötökkä").getURL());
        CHECK_EQUAL("ääni ötökkä", UString::tryFromURL("%c3%a4%c3%a4ni%20%c3%b6t%c3%b6kk%c3%a4")->getLegacy());
    }

    TEST(FailedURLEntryEmptiesTheString)
    {
        struct Case {
            char const* name;
            std::string encoded;
        };
        // The first two rows fail while the escapes are read. The others decode to bytes that are
        // not valid UTF-8, two of them only behind a NUL, so the decoded text has to be checked
        // over its full length.
        Case const cases[] = {
            {"bad hexadecimal digit", "%fg"},     {"percent at the very end", "abc%"},    {"one 8-bit byte", "%e4"},
            {"NUL then an 8-bit byte", "%00%ff"}, {"NUL then a cut sequence", "a%00%c3"},
        };
        for (auto const& c : cases) {
            UString text = UString::fromUTF8("held before");
            CHECK_CASE(c.name, !text.setURL(c.encoded));
            CHECK_CASE(c.name, text.empty());
            // The refused URL text is not kept as the view, unlike refused 8-bit or wide text,
            // which the next test still finds in its own form.
            CHECK_CASE(c.name, text.getURL().empty());
            CHECK_CASE(c.name, !UString::tryFromURL(c.encoded));
        }
        // A decoded NUL with valid text behind it is text like any other.
        boost::optional<UString> const withNul = UString::tryFromURL("a%00%c3%a4");
        CHECK(withNul && withNul->getUTF8() == std::string("a\0\xC3\xA4", 4));
    }

    TEST(ASetFormIsKeptAsItsView)
    {
        UString text;
        // The capital digits are the point: the type itself writes %2f and %3d, so getting %2F and
        // %3D back shows that the given form was kept and not made anew.
        CHECK(text.setURL("kala%2Fkeitto%3D"));
        CHECK_EQUAL("kala/keitto=", text.getUTF8());
        CHECK_EQUAL("kala%2Fkeitto%3D", text.getURL());
        // Setting the same bytes again leaves the kept URL form in place; the different bytes set
        // below replace it.
        CHECK(text.setUTF8(std::string("kala/keitto=")));
        CHECK_EQUAL("kala%2Fkeitto%3D", text.getURL());
        CHECK(text.setUTF8(std::string("other")));
        CHECK_EQUAL("other", text.getURL());

        // 8-bit text that does not convert leaves the UTF-8 form empty but stays as the 8-bit view.
        text.setLegacy("J\xE4\xE4");
        CHECK(text.empty());
        CHECK_EQUAL("J\xE4\xE4", text.getLegacy());

        // D800 is half of a surrogate pair and has no UTF-8 form on its own, so only the wide view
        // can still give it back.
        std::wstring const surrogate = L"a\xD800";
        text.setWStr(surrogate);
        CHECK(text.empty());
        CHECK(text.getWStr() == surrogate);
    }

    TEST(WideTextWithoutAUTF8FormGivesTheEmptyString)
    {
        // 0x110000 lies just past the last code point and needs a wchar_t wider than 16 bits. DFFF
        // is a lone surrogate, and FFFF is refused by the UTF-8 check too. The a in front of DFFF
        // shows that one bad character empties the whole result.
        std::wstring const cases[] = {std::wstring(1, static_cast<wchar_t>(0x110000)), L"a\xDFFF", L"\xFFFF"};
        for (auto const& wide : cases) {
            UString text = UString::fromUTF8("held before");
            text.setWStr(wide);
            CHECK(text.empty());
            CHECK(UString::fromWStr(wide).empty());
            CHECK(UString::fromWX(wxString(wide)).empty());
            // The operator for wide text is in the global namespace while both operands are
            // standard library types, so argument-dependent lookup would not find it; the call
            // therefore names it with its scope.
            std::ostringstream out;
            ::operator<<(out, wide);
            CHECK(out.str().empty());
        }
        // Wide text ends at its first NUL on entry, unlike UTF-8 text, which keeps what follows:
        // of the five characters only "ab" arrives.
        CHECK_EQUAL("ab", UString::fromWStr(std::wstring(L"ab\0cd", 5)).getUTF8());
    }

    TEST(CopyAndMoveSemantics)
    {
        UString source = UString::fromUTF8("Move constructor");
        // Reads the framework form before the copy and the move, so that both start from an object
        // whose view has already been asked for.
        source.getWX();
        UString const copied(source);
        CHECK(copied == source);
        CHECK(copied.getWX() == wxString("Move constructor"));

        UString moved(std::move(source));
        CHECK_EQUAL("Move constructor", moved.getUTF8());
        CHECK(source.empty()); // NOLINT(bugprone-use-after-move): the moved-from state is specified
        // The moved-from object's views must be empty too, not only its bytes.
        CHECK(source.getWX().empty());

        UString assigned = UString::fromUTF8("Move assignment");
        // Move assignment exchanges the two texts: the source ends up with what the target held,
        // and its URL form agrees. This differs from move construction, which leaves the source
        // empty.
        moved = std::move(assigned);
        CHECK_EQUAL("Move assignment", moved.getUTF8());
        CHECK_EQUAL("Move constructor", assigned.getUTF8()); // NOLINT(bugprone-use-after-move)
        CHECK(assigned.getURL() == "Move%20constructor");

        UString copyTarget;
        copyTarget = moved;
        CHECK(copyTarget == moved);
        CHECK_EQUAL("Move assignment", moved.getUTF8());
    }

    TEST(SettersLeaveTheirArgumentsAloneExceptTheRvalueUTF8)
    {
        UString text = UString::fromUTF8("Copy assignment");
        std::string movedBytes = "UTF8 move";
        // The rvalue overload exchanges contents with the caller's string, so movedBytes comes
        // back holding the object's old text.
        CHECK(text.setUTF8(std::move(movedBytes)));
        CHECK_EQUAL("UTF8 move", text.getUTF8());
        CHECK_EQUAL("Copy assignment", movedBytes);

        std::string const copiedBytes = "UTF8 copy";
        CHECK(text.setUTF8(copiedBytes));
        CHECK_EQUAL("UTF8 copy", copiedBytes);

        std::string legacy = "legacy";
        // std::move makes no difference for this setter, nor for the wide and URL ones below: the
        // caller's string keeps its value.
        text.setLegacy(std::move(legacy));
        CHECK_EQUAL("legacy", legacy);
        std::wstring wide = L"wide";
        text.setWStr(std::move(wide));
        CHECK(wide == L"wide");
        std::string url = "URL%20encoding%20copy";
        CHECK(text.setURL(std::move(url)));
        CHECK_EQUAL("URL encoding copy", text.getUTF8());
        CHECK_EQUAL("URL%20encoding%20copy", url);
    }

    TEST(CharacterArraysAreReadUpToTheirFirstNul)
    {
        // The buffer is far longer than the name, so the NULs that fill the rest must not become
        // part of the text.
        char hostName[1025] = {};
        std::strcpy(hostName, "camera.local");
        UString text = hostName;
        CHECK_EQUAL("camera.local", text.getUTF8());

        // There is no terminator here, so the conversion has to stop at the array's size of 3;
        // reading on to a NUL would leave the array.
        char const unterminated[3] = {'a', 'b', 'c'};
        text = unterminated;
        CHECK_EQUAL("abc", text.getUTF8());

        // Assigned literals are validated like other input, and the constructor below drops a
        // leading mark as well.
        text = "J\xE4\xE4";
        CHECK(text.empty());
        UString const literal("\xEF\xBB\xBFmark");
        CHECK_EQUAL("mark", literal.getUTF8());
    }

    TEST(ViewsFollowChangesOfTheBytes)
    {
        UString text = UString::fromUTF8("zz");
        // Both views are read before clear(), so one that was kept and not renewed would still
        // show "zz".
        CHECK_EQUAL("zz", text.getLegacy());
        CHECK(text.getWX() == wxString("zz"));
        text.clear();
        CHECK(text.getLegacy().empty());
        CHECK(text.getWX().empty());
    }
}

} // namespace
