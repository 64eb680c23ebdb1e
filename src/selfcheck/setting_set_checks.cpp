// Built-in check cases of settings sets: a declared setting keeps its value, is found by its name
// whatever the name's length, and its integer and text views agree whichever setter stored the value.
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "selfcheck/self_check_registry.h"

#include <memory>
#include <string>

namespace {

// Every case below builds its own set, so no setting carries over from one case, or from one pass
// of the runner, to the next.
constexpr dvr::SelfCheckGroup kSettingSetChecks{"tests/SettingSetTest", 6};

// The two types differ only in their second part, so a text setting and an integer setting are
// otherwise declared alike.
dvrSetting::Type const kText{DVR_TEXT, DVR_VALUE_STRING};
dvrSetting::Type const kInteger{DVR_TEXT, DVR_VALUE_INT};

// Fills in the arguments that no case varies. The cases call it before they set or look up the
// name.
void declare(dvrSettingSet& set, dvr::UString const& name, dvr::UString const& label, dvrSetting::Type type)
{
    set.add(name, label, "tooltip.", type, 0, nullptr);
}

// A name of count letters x, built anew on each call.
dvr::UString nameOfXs(std::size_t count)
{
    // The parentheses matter: braces would pick the constructor that takes a list of characters,
    // not the one that repeats a letter.
    return dvr::UString::fromUTF8(std::string(count, 'x'));
}

} // namespace

DVR_SELF_CHECK(kSettingSetChecks, TestSettingSet)
{
    dvrSettingSet set;
    declare(set, "name", "Human-readable name", kText);
    set.setS("name", "Timo Tuomi");
    CHECK_EQUAL(std::string("Timo Tuomi"), set.getS("name").getUTF8());
}

DVR_SELF_CHECK(kSettingSetChecks, TestShortStrings)
{
    dvrSettingSet set;
    declare(set, nameOfXs(7), nameOfXs(7), kText);
    // The name looked up is a second string with the same letters as the declared one. Position 0
    // counts as found, hence >= 0.
    CHECK(set.getNum(nameOfXs(7)) >= 0);
}

DVR_SELF_CHECK(kSettingSetChecks, TestLongStrings)
{
    dvrSettingSet set;
    declare(set, nameOfXs(39), nameOfXs(39), kText);
    // The same lookup with 39 letters in place of 7.
    CHECK(set.getNum(nameOfXs(39)) >= 0);
}

DVR_SELF_CHECK(kSettingSetChecks, TestStringIntEquality)
{
    dvrSettingSet set;
    // The first four settings cover each pairing of declared type and setter: integer by setI,
    // integer by setS, text by setS and text by setI. All four must read as 42 and as "42".
    declare(set, "intvalue", "intvalue", kInteger);
    set.setI("intvalue", 42);
    declare(set, "intvalue2", "intvalue2", kInteger);
    set.setS("intvalue2", "42");
    declare(set, "stringvalue", "stringvalue", kText);
    set.setS("stringvalue", "42");
    declare(set, "stringvalue2", "stringvalue2", kText);
    set.setI("stringvalue2", 42);

    CHECK_EQUAL(std::string("42"), set.getS("intvalue").getUTF8());
    int const position = set.getNum("intvalue");
    // The position is tested before the cast, since a negative one would turn into a huge unsigned
    // index. A missing setting then fails the next check by its text instead of dereferencing
    // null.
    std::shared_ptr<dvrSetting> const setting = position >= 0 ? set.get(static_cast<unsigned>(position)) : nullptr;
    CHECK_EQUAL(std::string("42"), setting ? setting->getS().c_str().getUTF8() : std::string("(no setting)"));
    CHECK_EQUAL(42, set.getI("stringvalue"));
    CHECK_EQUAL(42, set.getI("intvalue"));
    CHECK_EQUAL(std::string("42"), set.getS("intvalue2").getUTF8());
    CHECK_EQUAL(std::string("42"), set.getS("stringvalue2").getUTF8());
    CHECK_EQUAL(42, set.getI("intvalue2"));
    CHECK_EQUAL(42, set.getI("stringvalue2"));

    declare(set, "age", "Human-readable desc", kText);
    declare(set, "shoesize", "Human-readable desc", kText);
    set.setI("age", 42);
    CHECK_EQUAL(std::string("42"), set.getS("age").getUTF8());
    set.setS("shoesize", "8");
    CHECK_EQUAL(8, set.getI("shoesize"));

    declare(set, "temperature", "Human-readable desc", kText);
    // The sign has to survive both directions: -30 stored as a number reads back as "-30", and the
    // text "-9" that replaces it reads back as -9.
    set.setI("temperature", -30);
    CHECK_EQUAL(-30, set.getI("temperature"));
    CHECK_EQUAL(std::string("-30"), set.getS("temperature").getUTF8());
    set.setS("temperature", "-9");
    CHECK_EQUAL(-9, set.getI("temperature"));
}
