// Entity ids and paths: text forms, parsing, reading from streams, order, parents and descendants, and
// this recorder's host id.
#include "objects/entity_id.h"
#include "objects/entity_path.h"
#include "objects/local_host.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <clocale>
#include <locale>
#include <set>
#include <sstream>
#include <thread>

namespace {

using dvr::UString;

TEST(EntityIdTextFromNameAndHost)
{
    struct Case {
        char const* name;
        boost::optional<UString> host;
        char const* text;
    };
    Case const cases[] = {
        {"a b", boost::none, "a%20b"},
        {"e@1", boost::none, "e%401"},
        {"x/y", boost::none, "x%2fy"},
        {"\xc3\xbc", boost::none, "%c3%bc"},
        {"100%", boost::none, "100%25"},
        {"conf-corruption", UString("12345"), "conf-corruption@12345"},
        {"conf-corruption", UString(), "conf-corruption"},
        {"7", UString("-12"), "7@-12"},
        {"n", UString("a b"), "n@a%20b"},
        {"", boost::none, ""},
    };
    for (Case const& c : cases) {
        dvrEntityId const id(UString::fromUTF8(c.name), c.host);
        CHECK_CASE_EQUAL(c.name, std::string(c.text), id.str().getUTF8());
        CHECK_CASE_EQUAL(c.name, std::string(c.name), id.getName().getUTF8());
        CHECK_CASE_EQUAL(c.name, c.host ? c.host->getUTF8() : std::string(), id.getHost().getUTF8());
        // The text parses back to the same parts.
        dvrEntityId const parsed{id.str()};
        CHECK_CASE(c.name, parsed == id);
        CHECK_CASE_EQUAL(c.name, id.getName().getUTF8(), parsed.getName().getUTF8());
        CHECK_CASE_EQUAL(c.name, id.getHost().getUTF8(), parsed.getHost().getUTF8());
    }
}

TEST(EntityIdParsing)
{
    struct Case {
        char const* text;
        char const* name;
        char const* host;
    };
    Case const cases[] = {
        {"conf-corruption@12345", "conf-corruption", "12345"},
        {"a%20b", "a b", ""},
        {"a%2F%2f", "a//", ""},
        {"a b", "", ""},    // raw space: the name does not decode
        {"a%2", "", ""},    // short escape
        {"a%zz", "", ""},   // not hexadecimal
        {"a%ff", "", ""},   // decodes, but not to UTF-8
        {"a@b@c", "", ""},  // both parts still hold a raw "@"
        {"x@a b", "x", ""}, // the host alone does not decode
        {"@12", "", "12"},
        {"", "", ""},
    };
    for (Case const& c : cases) {
        dvrEntityId const id{UString::fromUTF8(c.text)};
        CHECK_CASE_EQUAL(c.text, std::string(c.text), id.str().getUTF8());
        CHECK_CASE_EQUAL(c.text, std::string(c.name), id.getName().getUTF8());
        CHECK_CASE_EQUAL(c.text, std::string(c.host), id.getHost().getUTF8());
    }
}

TEST(EntityIdIdentityAndOrderFollowTheText)
{
    // Same decoded name, different texts: two ids.
    dvrEntityId const escaped{UString("a%41")};
    dvrEntityId const plain{UString("aA")};
    CHECK_EQUAL(plain.getName().getUTF8(), escaped.getName().getUTF8());
    CHECK(escaped != plain);

    // Undecodable ids still have a stable identity.
    CHECK(dvrEntityId(UString("a b")) == dvrEntityId(UString("a b")));
    CHECK(dvrEntityId(UString("a b")) != dvrEntityId(UString("a%zz")));

    // Byte order of the texts ("%" sorts before the digits, "0" before "@").
    std::set<dvrEntityId> const ids{
        dvrEntityId(UString("b")),  dvrEntityId(UString("2")),
        dvrEntityId(UString("10")), dvrEntityId(UString("1@7")),
        dvrEntityId(UString("a")),  dvrEntityId(UString::fromUTF8("\xc3\xbc"), boost::none)};
    std::string order;
    for (dvrEntityId const& id : ids)
        order += id.str().getUTF8() + " ";
    CHECK_EQUAL("%c3%bc 10 1@7 2 a b ", order);
}

TEST(EntityIdStreams)
{
    // Written and read back: the system's texts hold no white space.
    dvrEntityId const original(UString("a b/c@d"), UString("12"));
    std::stringstream through;
    through << original << " ";
    dvrEntityId back;
    CHECK(static_cast<bool>(through >> back));
    CHECK(back == original);
    CHECK_EQUAL("a b/c@d", back.getName().getUTF8());

    // One word is read; the rest stays in the stream.
    std::istringstream words("  abc@12 rest");
    dvrEntityId first;
    words >> first;
    CHECK_EQUAL("abc@12", first.str().getUTF8());
    CHECK_EQUAL("12", first.getHost().getUTF8());
    std::string rest;
    std::getline(words, rest);
    CHECK_EQUAL(" rest", rest);

    // An exhausted stream gives the empty id and stays failed.
    std::istringstream empty("   ");
    dvrEntityId target{UString("old@1")};
    empty >> target;
    CHECK(empty.fail());
    CHECK(target.str().empty() && target.getName().empty() && target.getHost().empty());

    // A word that is not UTF-8 reads as the empty text.
    std::istringstream invalid("\xff\xfe x");
    dvrEntityId bad{UString("old")};
    invalid >> bad;
    CHECK(!invalid.fail());
    CHECK(bad.str().empty());
}

TEST(EntityPathSteps)
{
    dvrEntityPath const error{UString("errors/conf-corruption@12345")};
    CHECK_EQUAL("conf-corruption", error.getName().getUTF8());
    CHECK_EQUAL("12345", error.getHost().getUTF8());
    CHECK_EQUAL("conf-corruption@12345", error.str().getUTF8());

    dvrEntityPath const errors = error.getParent();
    CHECK_EQUAL("errors", errors.getPathText().getUTF8());
    CHECK_EQUAL("errors", errors.getName().getUTF8());
    dvrEntityPath const root = errors.getParent();
    CHECK(root.isRoot());
    CHECK(root.getParent().isRoot());
    CHECK(root == dvrEntityPath());

    CHECK_EQUAL("sessions",
                dvrEntityPath().getChild(dvrEntityId(UString("sessions"), boost::none)).getPathText().getUTF8());
    dvrEntityPath const session = dvrEntityPath(UString("sessions")).getChild(dvrEntityId(UString("7"), UString("12")));
    CHECK_EQUAL("sessions/7@12", session.getPathText().getUTF8());
    CHECK_EQUAL("12", session.getHost().getUTF8());
    CHECK(session == dvrEntityPath(UString("sessions/7@12")));
    CHECK(dvrEntityPath(dvrEntityPath(UString("sessions")), dvrEntityId(UString("7@12"))) == session);

    // A trailing "/" leaves an empty last step.
    dvrEntityPath const trailing{UString("errors/")};
    CHECK(trailing.str().empty());
    CHECK_EQUAL("errors", trailing.getParent().getPathText().getUTF8());

    // Paths compare by their whole text; ids of paths by the last step.
    CHECK(dvrEntityPath(UString("a/x")) != dvrEntityPath(UString("b/x")));
    CHECK(static_cast<dvrEntityId const&>(dvrEntityPath(UString("a/x"))) == dvrEntityId(UString("x")));
}

TEST(EntityPathDescendants)
{
    struct Case {
        char const* path;
        char const* other;
        bool below;
    };
    Case const cases[] = {
        {"errors/x", "errors", true},
        {"errors/x", "", true},
        {"errors/x/resolved", "errors", true},
        {"errors", "errors", false},
        {"errorsx", "errors", false},
        {"errors", "errors/x", false},
        {"", "", true},
        {"", "errors", false},
        {"err", "errors", false},
    };
    for (Case const& c : cases) {
        std::string const name = std::string(c.path) + " below " + c.other;
        CHECK_CASE_EQUAL(name, c.below,
                         dvrEntityPath(UString::fromUTF8(c.path)).isChildOf(dvrEntityPath(UString::fromUTF8(c.other))));
    }
}

TEST(LocalHostIdIsPlainDecimal)
{
    std::int32_t const saved = dvr::LocalHost::getNumber();
    // A locale that groups digits must not reach the host id.
    // Setting the global locale sets the C library's too, and putting the previous one back (the
    // classic "C") would leave the C library in it: its own name is put back as well.
    std::string const cLocale = std::setlocale(LC_ALL, nullptr);
    std::locale const previous = std::locale::global(std::locale("en_US.UTF-8"));
    dvr::LocalHost::setNumber(1234567);
    CHECK_EQUAL("1234567", dvrEntityId::getLocalHostId().getUTF8());
    dvr::LocalHost::setNumber(-42);
    CHECK_EQUAL("-42", dvrEntityId::getLocalHostId().getUTF8());
    std::locale::global(previous);
    std::setlocale(LC_ALL, cLocale.c_str());

    // A thread may act as another recorder; overrides nest and end with their scope.
    dvr::LocalHost::setNumber(5);
    std::string seenOnOtherThread;
    {
        dvr::LocalHost::ThreadOverride const outer(77);
        {
            dvr::LocalHost::ThreadOverride const inner(78);
            CHECK_EQUAL("78", dvrEntityId::getLocalHostId().getUTF8());
        }
        CHECK_EQUAL("77", dvrEntityId::getLocalHostId().getUTF8());
        std::thread other([&] { seenOnOtherThread = dvrEntityId::getLocalHostId().getUTF8(); });
        other.join();
    }
    CHECK_EQUAL("5", seenOnOtherThread);
    CHECK_EQUAL("5", dvrEntityId::getLocalHostId().getUTF8());
    dvr::LocalHost::setNumber(saved);
}

} // namespace
