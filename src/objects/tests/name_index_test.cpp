// Tests of the name index: it must answer what a walk of the list asking nameMatches answers, also
// after names change behind its back.
#include "objects/name_index.h"

#include "object_fixture.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstddef>
#include <vector>

using object_fixture::makeSample;
using object_fixture::nilText;
using object_fixture::otherUUIDText;
using object_fixture::Sample;
using object_fixture::uuidText;

namespace {

using List = std::vector<dvrSharedObject<Sample>>;

using Match = dvrNameIndex::Match;

// What the index replaces: the first listed object that answers to the name.
std::size_t walk(List const& list, dvr::UString const& name, Match match = Match::NameOrLegacy)
{
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (!list[index] || name.empty())
            continue;
        if (match == Match::NameOnly ? list[index]->getName() == name : list[index]->nameMatches(name))
            return index;
    }
    return dvrNameIndex::npos;
}

void checkAgainstWalk(dvrNameIndex const& index, List const& list, std::uint64_t version,
                      Match match = Match::NameOrLegacy)
{
    for (dvr::UString const& name : {uuidText, otherUUIDText, nilText, dvr::US("cam"), dvr::US("door"), dvr::US(""),
                                     dvr::US("unknown")})
        CHECK_CASE_EQUAL(name.getUTF8(), walk(list, name, match), index.find(list, version, name));
}

} // namespace

SUITE(NameIndex)
{
    TEST(FirstMatchInListOrderWinsForUUIDLegacyAndNilNames)
    {
        objects_fixture::WithoutCore const withoutCore;
        List list{makeSample(), makeSample(), dvrSharedObject<Sample>(), makeSample(), makeSample()};
        list[0]->setLegacyName(dvr::US("cam"));              // no UUID: answers to "cam" only
        list[1]->parseId(uuidText);                           // answers to the UUID
        list[3]->parseId(uuidText);                           // a duplicate, never found first
        list[3]->setLegacyName(dvr::US("door"));
        list[4]->setLegacyName(dvr::US("door"));
        dvrNameIndex index;
        CHECK_EQUAL(std::size_t{0}, index.find(list, 1, dvr::US("cam")));
        CHECK_EQUAL(std::size_t{1}, index.find(list, 1, uuidText));
        CHECK_EQUAL(std::size_t{3}, index.find(list, 1, dvr::US("door")));
        CHECK_EQUAL(dvrNameIndex::npos, index.find(list, 1, nilText)); // every object has a name
        CHECK_EQUAL(dvrNameIndex::npos, index.find(list, 1, dvr::US("")));
        checkAgainstWalk(index, list, 1);
    }

    TEST(NamesChangedBehindTheIndexAreSeen)
    {
        objects_fixture::WithoutCore const withoutCore;
        List list{makeSample(), makeSample(), makeSample()};
        list[1]->parseId(uuidText);
        list[2]->setLegacyName(dvr::US("cam"));
        dvrNameIndex index;
        checkAgainstWalk(index, list, 1); // builds the index

        // A plain setter on the setting set, a "set" line and a new legacy name, all under the same
        // list number: an earlier object taking a name must win, a dropped name must miss.
        list[0]->getSettingSet()->setS(dvr::US("uuid"), uuidText);
        CHECK_EQUAL(std::size_t{0}, index.find(list, 1, uuidText));
        list[2]->setLegacyName(dvr::US("door"));
        CHECK_EQUAL(dvrNameIndex::npos, index.find(list, 1, dvr::US("cam")));
        CHECK_EQUAL(std::size_t{2}, index.find(list, 1, dvr::US("door")));
        list[1]->getSettingSet()->setS(dvr::US("uuid"), nilText);
        list[1]->setLegacyName(dvr::UString());
        CHECK_EQUAL(std::size_t{1}, index.find(list, 1, nilText));
        checkAgainstWalk(index, list, 1);
    }

    TEST(ANewListNumberRebuildsTheIndex)
    {
        objects_fixture::WithoutCore const withoutCore;
        List list{makeSample()};
        list[0]->setLegacyName(dvr::US("cam"));
        dvrNameIndex index;
        CHECK_EQUAL(std::size_t{0}, index.find(list, 1, dvr::US("cam")));
        list.insert(list.begin(), makeSample());
        list[0]->setLegacyName(dvr::US("door"));
        list.push_back(makeSample());
        list[2]->parseId(otherUUIDText);
        CHECK_EQUAL(std::size_t{1}, index.find(list, 2, dvr::US("cam")));
        checkAgainstWalk(index, list, 2);
    }

    TEST(ObjectNamesOnlyIgnoreLegacyNamesBesideAUUID)
    {
        objects_fixture::WithoutCore const withoutCore;
        List list{makeSample(), makeSample(), makeSample(), makeSample(), makeSample()};
        list[0]->parseId(uuidText);
        list[0]->setLegacyName(dvr::US("cam")); // named by its UUID; "cam" is only its legacy name
        list[1]->setLegacyName(dvr::US("cam")); // no UUID: named "cam"
        list[2]->parseId(otherUUIDText);
        // list[3] has no name at all: it is named by the nil UUID
        list[4]->parseId(uuidText); // a duplicate, never found first
        dvrNameIndex index(Match::NameOnly);
        struct Case {
            char const* name;
            dvr::UString text;
            std::size_t expected;
        };
        Case const cases[] = {
            {"legacy name beside a UUID", dvr::US("cam"), 1},
            {"UUID", uuidText, 0},
            {"other UUID", otherUUIDText, 2},
            {"nil UUID", nilText, 3},
            {"empty", dvr::US(""), dvrNameIndex::npos},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.expected, index.find(list, 1, c.text));

        // The UUID of list[1] hides its legacy name; an earlier object taking a name wins; a name
        // dropped by one object leaves the next one that has it.
        list[1]->getSettingSet()->setS(dvr::US("uuid"), otherUUIDText);
        CHECK_EQUAL(dvrNameIndex::npos, index.find(list, 1, dvr::US("cam")));
        CHECK_EQUAL(std::size_t{1}, index.find(list, 1, otherUUIDText));
        list[0]->getSettingSet()->setS(dvr::US("uuid"), dvr::UString());
        CHECK_EQUAL(std::size_t{0}, index.find(list, 1, dvr::US("cam")));
        CHECK_EQUAL(std::size_t{4}, index.find(list, 1, uuidText));
        checkAgainstWalk(index, list, 1, Match::NameOnly);

        list.push_back(makeSample());
        list[5]->setLegacyName(dvr::US("door"));
        CHECK_EQUAL(std::size_t{5}, index.find(list, 2, dvr::US("door")));
        checkAgainstWalk(index, list, 2, Match::NameOnly);
    }
}
