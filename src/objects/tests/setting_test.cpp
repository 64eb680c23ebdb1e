// One setting on its own: value conversions in both directions, stored choices and fillers, the list
// text, copies, and the converse-form caches read by several threads at once.
#include "objects/setting.h"

#include "testing/assert_capture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

dvrSetting intSetting(dvrControlType control = DVR_CHOICE)
{
    return dvrSetting("i", "Integer", "", {control, DVR_VALUE_INT}, 0, {0, 0});
}

dvrSetting textSetting(dvrControlType control = DVR_CHOICE, std::uint32_t flags = 0)
{
    return dvrSetting("t", "Text", "", {control, DVR_VALUE_STRING}, flags, {0, 0});
}

// Offers two cameras.
class CameraFiller : public dvr::OptionFiller
{
public:
    void fill(dvr::ChoiceList& list) const override
    {
        list.emplace_back("Cam A", "a");
        list.emplace_back("Cam B", "b");
    }
};

std::vector<std::string> utf8(std::vector<dvr::UString> const& texts)
{
    std::vector<std::string> bytes;
    for (auto const& text : texts)
        bytes.push_back(text.getUTF8());
    return bytes;
}

} // namespace

SUITE(Setting)
{
    TEST(OptionValueDefaultsToItsLabel)
    {
        dvrOption const a("labelA", "", 7);
        CHECK_EQUAL("labelA", a.getValue().getUTF8());
        CHECK_EQUAL(7, a.getIntValue());
        dvrOption const b("labelB", "Very cold", -237);
        CHECK_EQUAL("labelB", b.getLabel().getUTF8());
        CHECK_EQUAL("Very cold", b.getValue().getUTF8());
        CHECK_EQUAL(-237, b.getIntValue());
    }

    TEST(IntegerReadsAsTheLabelAtItsPosition)
    {
        dvrSetting setting = intSetting();
        setting.options = {{"Low", "", 0}, {"Mid", "", 0}, {"High", "", 0}};
        struct Case {
            int value;
            char const* text;
        } const cases[] = {{2, "High"}, {0, "Low"}, {3, "3"}, {-1, "-1"}};
        for (auto const& c : cases) {
            setting.setI(c.value);
            CHECK_CASE_EQUAL(c.value, std::string(c.text), setting.getS().getUTF8());
        }
    }

    TEST(TextReadsAsThePositionOfItsOptionOrAsANumber)
    {
        dvrSetting setting = textSetting();
        setting.options = {{"ten", "10", 0}, {"twenty", "20", 0}};
        struct Case {
            char const* text;
            int integer;
        } const cases[] = {{"20", 1}, {"10", 0}, {"7", 7}, {"abc", 0}, {"", 0}};
        for (auto const& c : cases) {
            setting.setS(dvr::UString::fromUTF8(c.text));
            CHECK_CASE_EQUAL(c.text, c.integer, setting.getI());
        }
        setting.setI(0);
        CHECK_EQUAL("10", setting.getS().getUTF8());
        setting.setI(5);
        CHECK_EQUAL("5", setting.getS().getUTF8());
    }

    TEST(IntegerSettingReadsTextInTheCLocaleOnly)
    {
        struct Case {
            char const* text;
            bool changed;
            int value;
        } const cases[] = {
            {"42", true, 42},  {" 42", true, 42},  {"-7", true, -7},   {"42 ", false, 1},
            {"4x", false, 1},  {"", false, 1},     {"1,000", false, 1}, {"99999999999", false, 1},
            {"1", false, 1}, // equal: no change
        };
        for (auto const& c : cases) {
            dvrSetting setting = intSetting(DVR_NUMBER);
            setting.setI(1);
            CHECK_CASE_EQUAL(c.text, c.changed, setting.setS(dvr::UString::fromUTF8(c.text)));
            CHECK_CASE_EQUAL(c.text, c.value, setting.getI());
        }
    }

    TEST(SettingWithoutValueTakesNothing)
    {
        dvrSetting setting("g", "Group", "", {DVR_GROUP_BEGIN, DVR_VALUE_NONE}, 0, {0, 0});
        CHECK(!setting.setS("x"));
        CHECK(!setting.setI(3));
        CHECK_EQUAL("0", setting.getS().getUTF8());
        CHECK_EQUAL(0, setting.getI());
    }

    TEST(ConverseFormsFollowValueChanges)
    {
        dvrSetting number = intSetting();
        number.options = {{"Low", "", 0}, {"Mid", "", 0}};
        CHECK_EQUAL("Low", number.getS().getUTF8());
        number.setI(1);
        CHECK_EQUAL("Mid", number.getS().getUTF8());
        number.setS("9");
        CHECK_EQUAL("9", number.getS().getUTF8());

        dvrSetting text = textSetting(DVR_TEXT);
        text.setS("12");
        CHECK_EQUAL(12, text.getI());
        text.setS("13");
        CHECK_EQUAL(13, text.getI());
    }

    TEST(StoredChoicesOfAnIntegerSettingAreToldApartByTheirIntegers)
    {
        dvrSetting setting = intSetting();
        setting.options = {{"Low", "", 0}, {"", "", 5}, {"High", "", 10}};
        setting.setI(5);
        dvr::ChoiceList list;
        CHECK_EQUAL(1, setting.fillOptions(list));
        dvr::ChoiceList const expected{{"Low", "0"}, {"5", "5"}, {"High", "10"}};
        CHECK(list == expected);

        setting.setI(7);
        list.clear();
        CHECK_EQUAL(-1, setting.fillOptions(list));
        CHECK(textSetting().fillOptions(list) == -1); // no options: nothing appended
        CHECK_EQUAL(3u, list.size());
    }

    TEST(FilledChoicesKeepTheValuesTheFillerDoesNotOffer)
    {
        CameraFiller const filler;
        dvrSetting setting = textSetting(DVR_MULTICHOICE, DVR_SETTING_KEEP_VALUES);
        setting.option_filler = &filler;
        setting.setS("b,x,x");
        dvr::ChoiceList list;
        CHECK_EQUAL(-1, setting.fillOptions(list));
        dvr::ChoiceList const kept{{"Cam A", "a"}, {"Cam B", "b"}, {"x", "x"}};
        CHECK(list == kept);
        CHECK(setting.optionExists("x", false));
        CHECK(setting.optionExists("Cam A", true));
        CHECK(!setting.optionExists("Cam A", false));

        setting.setS("a");
        list.clear();
        CHECK_EQUAL(0, setting.fillOptions(list));
        CHECK_EQUAL(2u, list.size());

        setting.control_type = DVR_LIST;
        setting.setS("b,x,x");
        list.clear();
        setting.fillOptions(list);
        CHECK_EQUAL(2u, list.size());
    }

    TEST(GetOptionFromAFillerOrTheStoredChoices)
    {
        CameraFiller const filler;
        dvrSetting setting = textSetting();
        setting.option_filler = &filler;
        dvrOption const option = setting.getOption(1);
        CHECK_EQUAL("Cam B", option.getLabel().getUTF8());
        CHECK_EQUAL("b", option.getValue().getUTF8());
        CHECK_EQUAL(-1, option.getIntValue());
        {
            dvr::testing::ExpectAsserts expect;
            setting.getOption(2);
            CHECK_EQUAL(1u, expect.count());
        }
        setting.option_filler = nullptr;
        setting.options = {{"one", "1", 11}};
        CHECK_EQUAL(11, setting.getOption(0).getIntValue());
    }

    TEST(ListTextRoundTrips)
    {
        std::vector<dvr::UString> const items{"a,b", "c d", ""};
        dvr::UString const text = dvrSetting::serializeList(items);
        CHECK_EQUAL("a%2cb,c%20d,", text.getUTF8());
        std::vector<dvr::UString> back;
        CHECK_EQUAL(3u, dvrSetting::deserializeList(text, std::back_inserter(back)));
        CHECK(utf8(back) == utf8(items));

        std::vector<dvr::UString> const single{""};
        CHECK(dvrSetting::serializeList(single).empty());
        CHECK(dvrSetting::serializeList(std::vector<dvr::UString>{}).empty());
    }

    TEST(ListTextPiecesThatDoNotDecodeAreSkipped)
    {
        struct Case {
            char const* text;
            std::vector<std::string> items;
        } const cases[] = {
            {"", {}},
            {"x y,z", {"z"}},
            {",a", {"", "a"}},
            {"a,", {"a", ""}},
            {"a,,b", {"a", "", "b"}},
            {"%zz,%41,%c3%a4", {"A", "\xc3\xa4"}},
            {"%ff,b", {"b"}}, // decodes, but not to UTF-8
        };
        for (auto const& c : cases) {
            std::vector<dvr::UString> items;
            std::size_t const count = dvrSetting::deserializeList(dvr::UString::fromUTF8(c.text), std::back_inserter(items));
            CHECK_CASE_EQUAL(c.text, c.items.size(), count);
            CHECK_CASE(c.text, utf8(items) == c.items);
        }

        std::set<dvr::UString> unique;
        CHECK_EQUAL(3u, dvrSetting::deserializeList("b,a,b", std::inserter(unique, unique.end())));
        CHECK_EQUAL(2u, unique.size());
    }

    TEST(IsSelectedReadsTheListText)
    {
        dvrSetting setting = textSetting(DVR_MULTICHOICE);
        CHECK(!setting.isSelected(""));
        setting.setS("a%2cb,,c");
        CHECK(setting.isSelected("a,b"));
        CHECK(setting.isSelected(""));
        CHECK(!setting.isSelected("a"));
    }

    TEST(CopyKeepsEveryMember)
    {
        dvrSetting setting = textSetting(DVR_TEXT, DVR_SETTING_ADVANCED);
        setting.setS("5");
        setting.options = {{"x", "", 1}};
        setting.depend = {"other", [](dvrSetting const& s) { return s.getI() == 3; }};
        dvrSetting copy = setting;
        setting.setS("6");
        CHECK_EQUAL("5", copy.getS().getUTF8());
        CHECK_EQUAL(5, copy.getI());
        CHECK_EQUAL("t", copy.name().getUTF8());
        CHECK_EQUAL(DVR_SETTING_ADVANCED, copy.flags);
        CHECK_EQUAL(1u, copy.options.size());
        CHECK_EQUAL("other", copy.depend.name.getUTF8());
        CHECK(copy.depend.predicate && !copy.depend.predicate(copy));
        copy = setting;
        CHECK_EQUAL(6, copy.getI());
    }

    // Readers fill the caches at the same time (under a shared read lock in a set); each reader must
    // see the complete converse form.
    TEST(ConcurrentReadersFillTheCachesSafely)
    {
        for (int round = 0; round < 50; ++round) {
            dvrSetting number = intSetting();
            number.options = {{"Low", "", 0}, {"Mid", "", 0}};
            number.setI(1);
            dvrSetting text = textSetting(DVR_TEXT);
            text.setS("77");
            std::vector<std::thread> readers;
            std::vector<int> failures(4, 0);
            for (int t = 0; t < 4; ++t) {
                readers.emplace_back([&, t] {
                    for (int i = 0; i < 20; ++i) {
                        if (number.getS() != dvr::UString("Mid") || text.getI() != 77)
                            ++failures[static_cast<std::size_t>(t)];
                    }
                });
            }
            for (auto& reader : readers)
                reader.join();
            for (int failed : failures)
                CHECK_EQUAL(0, failed);
        }
    }
}
