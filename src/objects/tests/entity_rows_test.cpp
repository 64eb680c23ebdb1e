// Entity rows: applying rows of each kind (and malformed ones) to the tree, the order in which new
// entities are announced, the per-thread record of the change being applied, and the writers.
#include "objects/entity_parser.h"
#include "objects/entity_serializer.h"

#include "objects/tests/recorder_fixture.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dvr::UString;
using recorder_fixture::dump;
using recorder_fixture::Login;
using recorder_fixture::Recorder;
using recorder_fixture::Rights;

// Feeds the rows to the parser as one batch. By default there is no origin, access is trusted,
// paths are not translated and created ones are not recorded. Access comes earlier here than in
// parseEntityCmd, which takes it last, after the prefixes and the set.
void apply(std::string const& rows, boost::optional<UString> origin = boost::none,
           dvrEntityAccess access = dvrEntityAccess::trusted, dvrEntityPath const& local = dvrEntityPath(),
           dvrEntityPath const& remote = dvrEntityPath(), std::set<UString>* created = nullptr)
{
    parseEntityCmd(rows.c_str(), static_cast<unsigned>(rows.size()), origin, local, remote, created, access);
}

TEST(EntityRowsApplied)
{
    struct Case {
        char const* name;
        std::string setup; // applied first, trusted
        std::string rows;
        // The dump shows values decoded, marks a read-only entity with "ro" and leaves out empty
        // and false properties, so a lone "+errors/e@1" also means that no row has set one.
        std::string expected; // the tree afterwards (recorder_fixture::dump)
        // Null means that nothing may be logged at all, so cases with ignored rows also prove that
        // they are ignored silently.
        char const* logged = nullptr;
        // The recorder's own number. The visited-host cases turn on it: "[7][9]" names 9, so a
        // recorder with the default skips the rows after the header, while the case that sets 8
        // applies the same rows.
        std::int32_t host = 9;
    };
    // Escapes are decoded before a mark or value is judged: "read%4fnly" becomes "readOnly", since
    // %4f is "O". Entity ids must instead match the form the system writes, so "%41" is refused
    // where a plain "A" would do. A raw \xff costs the whole batch, as even errors/a is not
    // created, but an escaped %ff only empties the one value.
    std::vector<Case> const cases = {
        {"entity, property, entity", "",
         "+errors/conf-corruption@12345\n=errors/conf-corruption@12345/description=Disk%20full\n+errors/x@12345",
         "+errors/conf-corruption@12345\n=errors/conf-corruption@12345/description=Disk full\n+errors/x@12345"},
        {"the root's own row creates nothing", "", "+", ""},
        {"entity under a missing group", "", "+nothing/e\n+errors/e@1/x", ""},
        {"ids not in the written form", "", "+errors/\n+errors/a%zz\n+errors/%41\n+errors/@1\n+errors/a b", ""},
        {"read-only mark", "", "+errors/e@1=readOnly", "+errors/e@1 ro"},
        {"read-only mark is case-sensitive", "", "+errors/e@1=readonly", "+errors/e@1"},
        {"read-only mark percent-decoded", "", "+errors/e@1=read%4fnly", "+errors/e@1 ro"},
        {"read-only mark ignored on an entity that was there", "+errors/e@1", "+errors/e@1=readOnly", "+errors/e@1"},
        {"value that does not decode is logged", "+errors/e@1", "=errors/e@1/description=%zz", "+errors/e@1",
         "Syntax error decoding row: =errors/e@1/description=%zz"},
        {"raw space does not decode", "+errors/e@1", "=errors/e@1/description=a b", "+errors/e@1",
         "Syntax error decoding row: =errors/e@1/description=a b"},
        {"property row without value", "+errors/e@1", "=errors/e@1/description", "+errors/e@1"},
        {"value decodes to UTF-8", "+errors/e@1", "=errors/e@1/description=%c3%a4%3d%0a",
         "+errors/e@1\n=errors/e@1/description=\xc3\xa4=\n"},
        {"value of invalid UTF-8 is empty", "+errors/e@1\n=errors/e@1/details=x", "=errors/e@1/details=%ff",
         "+errors/e@1"},
        {"boolean property", "+errors/e@1", "=errors/e@1/resolved=1", "+errors/e@1\n=errors/e@1/resolved=1"},
        {"boolean from 01", "+errors/e@1", "=errors/e@1/resolved=01", "+errors/e@1\n=errors/e@1/resolved=1"},
        {"unreadable boolean", "+errors/e@1", "=errors/e@1/resolved=yes", "+errors/e@1"},
        {"property row naming nothing", "+errors/e@1", "=errors/e@1/nothing=1\n=errors=1", "+errors/e@1"},
        {"removal", "+errors/e@1\n+errors/f@1", "-errors/e@1", "+errors/f@1"},
        {"unknown first character", "", "*errors/e@1\nerrors/f@1", ""},
        {"a row of only a byte-order mark is no row", "", "+errors/a\n\xEF\xBB\xBF\r\n+errors/b",
         "+errors/a\n+errors/b"},
        {"CR LF, CR and blank lines split alike", "",
         "\r\n+errors/a\r\n\r\n=errors/a/details=1\r+errors/b\n\n+errors/c",
         "+errors/a\n=errors/a/details=1\n+errors/b\n+errors/c"},
        {"a text the locale rejects gives no rows", "", "+errors/a\n+errors/\xff", ""},
        {"visited hosts listing this recorder are skipped", "", "@visitedhosts=[7][9]\n+errors/a@7", ""},
        {"visited hosts without this recorder", "", "@visitedhosts=[7][9]\n+errors/a@7", "+errors/a@7", nullptr, 8},
        {"one visited host without brackets", "", "@visitedhosts=9\n+errors/a@7\n=errors/a@7/details=x", ""},
        {"a later header turns skipping off", "", "@visitedhosts=9\n+errors/a\n@visitedhosts=7\n+errors/b",
         "+errors/b"},
        {"a header without the key keeps skipping", "", "@visitedhosts=9\n@other=1\n+errors/a", ""},
        {"a header that does not parse keeps skipping", "", "@visitedhosts=9\n@visitedhosts=[7\n+errors/a", ""},
        {"skipping ends with the batch", "", "@visitedhosts=9", ""},
    };
    for (Case const& c : cases) {
        Recorder recorder(c.host);
        Recorder::Scope const scope(recorder);
        Login const system(true);
        apply(c.setup);
        // Starts after the setup so that messages from the setup rows cannot count for or against
        // the case.
        dvr::testing::LogCapture log;
        apply(c.rows);
        CHECK_CASE_EQUAL(c.name, c.expected, dump(*recorder.manager));
        if (c.logged != nullptr)
            CHECK_CASE(c.name, log.contains(c.logged));
        else
            CHECK_CASE(c.name, log.messages().empty());
    }
}

TEST(EntityRowsFromAClientAreChecked)
{
    Recorder recorder(9);
    Recorder::Scope const scope(recorder);
    std::string before;
    {
        Login const system(true);
        apply("+errors/e@9\n+errors/f@9\n+analytics_responses/r");
        before = dump(*recorder.manager);
    }
    Login const user(false);
    {
        Rights const viewOnly({"c_viewsystemerrors"});
        // The rows try an addition, a change and a removal at once; an unchanged dump shows that
        // none of the three got through.
        apply("+errors/new@1\n=errors/e@9/description=x\n-errors/f@9", UString("1"), dvrEntityAccess::checked);
        Login const system(true);
        CHECK_EQUAL(before, dump(*recorder.manager));
    }
    {
        Rights const both({"c_viewsystemerrors", "c_acksystemerrors"});
        apply("+errors/new@1\n=errors/e@9/description=x\n-errors/f@9\n=analytics_responses/r/"
              "areaId=a\n+analytics_responses/s",
              UString("1"), dvrEntityAccess::checked);
        Login const system(true);
        // Even with both rights the checked rows change errors/e@9 and remove errors/f@9 but do
        // not create errors/new@1, whereas analytics_responses/s is created. Creating an error
        // takes trusted rows, as the last part of the test shows.
        CHECK_EQUAL("+analytics_responses/r\n=analytics_responses/r/areaId=a\n+analytics_responses/s\n"
                    "+errors/e@9\n=errors/e@9/description=x",
                    dump(*recorder.manager));
    }
    // The same rows from a link's own server are trusted: the error is created.
    Rights const none(std::set<std::string>{});
    // Access falls back to trusted here, so the row succeeds although the user is still logged in
    // with no rights at all. The system logs in only afterwards, to look at the result.
    apply("+errors/new@1", UString("1"));
    Login const system(true);
    CHECK(recorder.manager->errors.getGenericMember(dvrEntityId(UString("new@1"))));
}

TEST(EntityRowsPrefixesAndCreatedPaths)
{
    Recorder recorder(9);
    Recorder::Scope const scope(recorder);
    Login const system(true);
    std::set<UString> created;
    // Paths below the remote prefix "errs" move to the local prefix "errors", so "errs/e@1"
    // becomes errors/e@1. "errors/f@1" is not below it and stays as written. "errsx/g" shares only
    // letters with the prefix, not a whole step, so it stays too, and as there is no such group it
    // creates no entity.
    apply("+\n+errs/e@1\n=errs/e@1/details=d\n+errors/f@1\n+errsx/g", boost::none, dvrEntityAccess::trusted,
          dvrEntityPath(UString("errors")), dvrEntityPath(UString("errs")), &created);
    CHECK_EQUAL("+errors/e@1\n=errors/e@1/details=d\n+errors/f@1", dump(*recorder.manager));
    // The set collects the translated path of each "+" row, not the entities that came into being:
    // the root's "" and errsx/g are in it although neither row created anything. Property rows add
    // no path.
    std::set<UString> const expected = {"", "errors/e@1", "errors/f@1", "errsx/g"};
    CHECK(expected == created);
}

TEST(EntityRowsTranslatePath)
{
    struct Case {
        char const* path;
        char const* from;
        char const* to;
        char const* expected;
    };
    // A path moves only when it lies strictly below the old prefix: "sessions/3" itself and
    // "sessions/30" come back unchanged. In "sessions/3/x" the leading "sessions/3" gives way to
    // "sessions/5". An empty prefix is the root, so "errors/e" can gain or lose "mirror/" as a
    // whole step.
    std::vector<Case> const cases = {
        {"sessions/3/x", "sessions/3", "sessions/5", "sessions/5/x"},
        {"sessions/3", "sessions/3", "sessions/5", "sessions/3"},
        {"sessions/30", "sessions/3", "sessions/5", "sessions/30"},
        {"sessions/3/x/y", "sessions/3", "sessions/5", "sessions/5/x/y"},
        {"errors/e", "", "", "errors/e"},
        {"errors/e", "", "mirror", "mirror/errors/e"},
        {"mirror/errors/e", "mirror", "", "errors/e"},
    };
    for (Case const& c : cases) {
        dvrEntityPath const moved = dvrEntitySerializer::translatePath(dvrEntityPath(UString::fromUTF8(c.path)),
                                                                       dvrEntityPath(UString::fromUTF8(c.from)),
                                                                       dvrEntityPath(UString::fromUTF8(c.to)));
        CHECK_CASE_EQUAL(std::string(c.path) + " from " + c.from + " to " + c.to, std::string(c.expected),
                         moved.getPathText().getUTF8());
    }
}

// What an observer of the root sees while rows are applied: the flag, the path, the error's
// description at that moment (for additions) and the thread's current entity event and visited hosts.
class ChangeWitness : public dvrObserver {
public:
    explicit ChangeWitness(dvrEntityManager& manager)
    {
        for (dvrNotifyFlag flag : {DVR_NOTIFY_CHILD_ADDED, DVR_NOTIFY_CHILD_REMOVED, DVR_NOTIFY_PROPERTY_UPDATED})
            manager.addObserver(this, flag);
    }
    // Detaches while seen still exists, so that no notification can reach an observer whose
    // members are already gone.
    ~ChangeWitness() override { detachNotifiers(); }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        // The notify data is the changed node itself: the property for an update, the entity for
        // an addition or removal.
        auto const* node = dynamic_cast<dvrEntityNode const*>(data);
        std::ostringstream line;
        // The flag is printed as its number; in the expected lists 18 is an addition, 19 a removal
        // and 20 a property update.
        line << flag << " " << node->getPath().getPathText();
        if (auto const* error = dynamic_cast<dvr::Error const*>(node))
            line << " [" << error->description.getValue() << "]";
        // For an entity row the event's text is the row's sign, "+" or "-"; for a property row it
        // is the decoded value before conversion to the property's type, so resolved appears as
        // "01".
        line << " event=" << dvr::g_currentEntityEvent->path.getPathText() << "," << dvr::g_currentEntityEvent->text
             << " hosts=";
        for (UString const& host : *dvr::g_visitedHosts)
            line << host << ";";
        seen.push_back(line.str());
    }

    std::vector<std::string> seen;
};

TEST(EntityRowsAnnounceEntitiesWithTheirProperties)
{
    Recorder recorder(9);
    Recorder::Scope const scope(recorder);
    Login const system(true);
    ChangeWitness witness(*recorder.manager);
    // The origin "3" is the visited host of the batch until the "@visitedhosts" row replaces it
    // with 4 and 5, which is why only the final removal reports the new hosts.
    apply("+errors/conf@12345\n=errors/conf@12345/description=Disk%20full\n+errors/x@12345\n"
          "=errors/conf@12345/resolved=01\n@visitedhosts=[4][5]\n-errors/x@12345",
          UString("3"));
    std::vector<std::string> const expected = {
        // The property row of a pending entity is applied before the entity is announced.
        "20 errors/conf@12345/description event=errors/conf@12345/description,Disk full hosts=3;",
        "18 errors/conf@12345 [Disk full] event=errors/conf@12345,+ hosts=3;",
        // A property row of another entity finishes the pending one first.
        "18 errors/x@12345 [] event=errors/x@12345,+ hosts=3;",
        "20 errors/conf@12345/resolved event=errors/conf@12345/resolved,01 hosts=3;",
        "19 errors/x@12345 [] event=errors/x@12345,- hosts=4;5;",
    };
    CHECK_EQUAL(expected.size(), witness.seen.size());
    for (std::size_t i = 0; i < witness.seen.size(); ++i)
        CHECK_CASE_EQUAL(i, i < expected.size() ? expected[i] : "", witness.seen[i]);
    // Outside the batch the thread's record is as before.
    CHECK(dvr::g_currentEntityEvent->path.isRoot() && dvr::g_currentEntityEvent->text.empty());
    CHECK(dvr::g_visitedHosts->empty());
}

TEST(EntityRowsOfOneGroupJoinItTogether)
{
    Recorder recorder(9);
    Recorder::Scope const scope(recorder);
    Login const system(true);
    ChangeWitness witness(*recorder.manager);
    // How many errors the group holds whenever it announces one.
    class GroupSize : public dvrObserver {
    public:
        explicit GroupSize(dvrEntityManager& manager) : m_manager(manager)
        {
            // Registered at the group, not the root, so only additions of errors are counted and
            // sessions/1 leaves no number.
            manager.errors.addObserver(this, DVR_NOTIFY_CHILD_ADDED);
        }
        ~GroupSize() override { detachNotifiers(); }
        using dvrObserver::receiveNotify;
        void receiveNotify(dvrNotifier*, dvrNotifyFlag, dvrNotifyData*) override
        {
            sizes += std::to_string(m_manager.errors.getElements()->size()) + " ";
        }
        std::string sizes;

    private:
        dvrEntityManager& m_manager;
    } groupSize(*recorder.manager);

    std::set<UString> created;
    // New entities of one group are held back as a run and join it together. A row for another
    // group, for an entity already in the run or for a property of an earlier entity ends the run,
    // so these rows form the runs a and b, then c, then sessions/1, then d.
    apply("+errors/a\n=errors/a/description=A\n+errors/b\n=errors/b/description=B\n+errors/b\n"
          "=errors/b/details=again\n+errors/c=readOnly\n+sessions/1\n+errors/d\n=errors/a/resolved=1\n",
          boost::none, dvrEntityAccess::trusted, dvrEntityPath(), dvrEntityPath(), &created);
    std::vector<std::string> const expected = {
        // "a" and "b" join together, heard as row by row: a row for an entity already in the run
        // ("+errors/b") puts the run in first and then applies its rows to the entity in the tree.
        "20 errors/a/description event=errors/a/description,A hosts=",
        "18 errors/a [A] event=errors/a,+ hosts=",
        "20 errors/b/description event=errors/b/description,B hosts=",
        "18 errors/b [B] event=errors/b,+ hosts=",
        "20 errors/b/details event=errors/b/details,again hosts=",
        // A row of another group puts the run of "c" in.
        "18 errors/c [] event=errors/c,+ hosts=",
        "18 sessions/1 event=sessions/1,+ hosts=",
        // A row for another entity puts the run of "d" in.
        "18 errors/d [] event=errors/d,+ hosts=",
        "20 errors/a/resolved event=errors/a/resolved,1 hosts=",
    };
    CHECK_EQUAL(expected.size(), witness.seen.size());
    for (std::size_t i = 0; i < witness.seen.size(); ++i)
        CHECK_CASE_EQUAL(i, i < expected.size() ? expected[i] : "", witness.seen[i]);
    // One number is written per announcement. Both a and b are in the group before either is
    // announced, hence 2 twice; c then makes 3 and d makes 4. Joining row by row would give "1 2 3
    // 4 ".
    CHECK_EQUAL("2 2 3 4 ", groupSize.sizes);

    auto const errors = recorder.manager->errors.getElements();
    // REQUIRE ends the test when the count is wrong, since at() below throws for an id that is
    // absent.
    REQUIRE CHECK_EQUAL(4u, errors->size());
    CHECK(errors->at(dvrEntityId(UString("c")))->isReadOnly());
    CHECK(!errors->at(dvrEntityId(UString("a")))->isReadOnly());
    // Four errors and one session. The repeated "+errors/b" adds nothing to a set, and the line
    // break at the end of the batch does not count as another row.
    CHECK_EQUAL(5u, created.size());
    CHECK(dvr::g_currentEntityEvent->path.isRoot() && dvr::g_currentEntityEvent->text.empty());
}

TEST(EntityRowsWithoutManager)
{
    dvr::EntityManagerOverride const none(nullptr);
    // There is no result to check: the test passes when the call returns normally with no manager
    // to apply the rows to.
    apply("+errors/e@1");
}

TEST(EntityRowWriters)
{
    Recorder recorder(12345);
    Recorder::Scope const scope(recorder);
    {
        Login const system(true);
        apply("+errors/e@12345\n=errors/e@12345/description=a%20b\n+errors/e@77\n=errors/e@77/details=d\n"
              "+analytics_responses/r");
    }
    // Takes a function that makes the serializer, not the serializer itself, because the writer
    // needs its stream at construction and the stream is local to each call.
    auto const write = [&](auto&& makeSerializer, dvrEntityNode const& node) {
        std::ostringstream out;
        auto serializer = makeSerializer(out);
        node.for_each(serializer);
        return out.str();
    };
    dvrSharedObject<dvrEntity> holder;
    dvrEntityNode& e77 = *recorder.manager->findChild(dvrEntityPath(UString("errors/e@77")), holder);
    dvrEntityPath const root;

    Login const system(true);
    std::string const whole = write(
        [&](std::ostream& o) { return dvrLocalEntitySerializer(o, "+", "=", "\n", root, root); }, *recorder.manager);
    // The local writer leaves out errors/e@77, whose host is not this recorder's 12345, but keeps
    // the response, which has no host. The root gives the bare "+", groups give no row, values are
    // escaped again, and properties are written even when empty or 0.
    CHECK_EQUAL("+\n+analytics_responses/r\n=analytics_responses/r/analyticId=\n=analytics_responses/r/areaId=\n"
                "=analytics_responses/r/cameraId=\n=analytics_responses/r/detected=0\n"
                "=analytics_responses/r/detectedint=0\n+errors/e@12345\n=errors/e@12345/description=a%20b\n"
                "=errors/e@12345/details=\n=errors/e@12345/objectid=\n=errors/e@12345/resolved=0\n"
                "=errors/e@12345/time=0\n",
                whole);

    // The base writer with a removal prefix writes one row for the entity itself.
    std::ostringstream removal;
    dvrEntitySerializer(removal, "-", "=", "\n", root, root).process(e77);
    CHECK_EQUAL("-errors/e@77\n", removal.str());

    // Exclusion goes by exact path: naming the entity drops its own row but not its properties, so
    // description has to be listed separately to disappear as well.
    std::set<UString> const excluded = {"errors/e@77", "errors/e@77/description"};
    CHECK_EQUAL(
        "=errors/e@77/details=d\n=errors/e@77/objectid=\n=errors/e@77/resolved=0\n=errors/e@77/time=0\n",
        write([&](std::ostream& o) { return dvrExcludingEntitySerializer(o, "+", "=", "\n", root, root, &excluded); },
              e77));

    // Errors carry the read-only mark to observers that may not acknowledge them.
    auto const remoteRow = [&] {
        // The row is written anew at each call, since the mark depends on the login and rights in
        // force at that moment.
        std::ostringstream out;
        dvrRemoteEntitySerializer(out, "+", "=", "\n", root, root).process(e77);
        return out.str();
    };
    CHECK_EQUAL("+errors/e@77\n", remoteRow());
    Login const user(false);
    {
        Rights const viewOnly({"c_viewsystemerrors"});
        CHECK_EQUAL("+errors/e@77=readOnly\n", remoteRow());
        std::ostringstream plain;
        dvrEntitySerializer(plain, "+", "=", "\n", root, root).process(e77);
        CHECK_EQUAL("+errors/e@77\n", plain.str());
        std::ostringstream response;
        dvrRemoteEntitySerializer(response, "+", "=", "\n", root, root)
            .process(*recorder.manager->findChild(dvrEntityPath(UString("analytics_responses/r")), holder));
        // The same writer under the same rights leaves a response unmarked, so the mark follows
        // the rights on errors and not the user's login alone.
        CHECK_EQUAL("+analytics_responses/r\n", response.str());
    }
    Rights const both({"c_viewsystemerrors", "c_acksystemerrors"});
    CHECK_EQUAL("+errors/e@77\n", remoteRow());
}

} // namespace
