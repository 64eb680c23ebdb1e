// Entity properties: text forms of each value type in the "C" locale, refused texts, notifications of
// real changes only, and the lock left free while observers run.
#include "objects/property.h"

#include "objects/tests/entity_fixture.h"
#include "testing/case_check.h"
#include "tools/time.h"

#include <UnitTest++/UnitTestPP.h>

#include <clocale>
#include <locale>

namespace {

using dvr::UString;
using entity_fixture::Heard;
using entity_fixture::NotifyLog;

// An entity with one property of each type.
class Holder : public dvrEntity {
public:
    Holder() : dvrEntity(dvrEntityPath(UString("h")), true) {}

    dvrProperty<bool> flag{this, "flag", false};
    dvrProperty<int> number{this, "number", 0};
    dvrProperty<long> seconds{this, "seconds", 0L};
    dvrProperty<unsigned int> count{this, "count", 0U};
    dvrProperty<UString> text{this, "text", UString("start")};
    dvrProperty<dvrTime> time{this, "time", dvrTime()};
    dvrProperty<dvrEntityId> context{this, "context", dvrEntityId()};
};

// One text fed to deserialize: whether it is taken and, when it is, the text the property writes back.
struct TextCase {
    char const* input;
    bool taken;
    char const* written;
};

// Feeds each case to a property that first holds a value no case produces, and checks the outcome.
template <typename T>
void checkTexts(dvrProperty<T>& property, T const& sentinel, std::initializer_list<TextCase> cases)
{
    for (TextCase const& c : cases) {
        property.setValue(sentinel);
        UString const before = property.serialize();
        property.deserialize(UString::fromUTF8(c.input));
        std::string const name = property.getPath().getPathText().getUTF8() + " <- '" + c.input + "'";
        CHECK_CASE_EQUAL(name, std::string(c.taken ? c.written : before.getUTF8().c_str()),
                         property.serialize().getUTF8());
    }
}

TEST(PropertyTextFormsInTheCLocale)
{
    // Digit grouping of the process locale must not reach the texts.
    // Setting the global locale sets the C library's too, and putting the previous one back (the
    // classic "C") would leave the C library in it: its own name is put back as well.
    std::string const cLocale = std::setlocale(LC_ALL, nullptr);
    std::locale const previous = std::locale::global(std::locale("en_US.UTF-8"));
    Holder h;

    checkTexts(h.flag, false,
               {{"1", true, "1"},
                {" 1", true, "1"},
                {"+1", true, "1"},
                {"01", true, "1"},
                {"true", false, ""},
                {"false", false, ""},
                {"2", false, ""},
                {"-1", false, ""},
                {"1 ", false, ""},
                {"1x", false, ""},
                {"0x1", false, ""},
                {"", false, ""}});
    checkTexts(h.flag, true, {{"0", true, "0"}, {"-0", true, "0"}, {"000", true, "0"}, {"0 ", false, ""}});

    checkTexts(h.number, 99,
               {{"-5", true, "-5"},
                {"+7", true, "7"},
                {"1234567", true, "1234567"},
                {"2147483647", true, "2147483647"},
                {"-2147483648", true, "-2147483648"},
                {"2147483648", false, ""},
                {"12abc", false, ""},
                {"12 ", false, ""},
                {"", false, ""},
                {"1.5", false, ""}});

    // long carries 32-bit values, even where the type is wider.
    checkTexts(h.seconds, 99L,
               {{"-5", true, "-5"}, {"1700000000", true, "1700000000"}, {"2147483648", false, ""}, {"5s", false, ""}});

    // An unsigned value takes a minus sign and wraps.
    checkTexts(h.count, 99U,
               {{"-1", true, "4294967295"},
                {"4294967295", true, "4294967295"},
                {"+3", true, "3"},
                {"4294967296", false, ""},
                {"3 ", false, ""}});

    // A time is its total milliseconds.
    checkTexts(
        h.time, dvrTime(9),
        {{"12345", true, "12345"}, {"-1500", true, "-1500"}, {"1500x", false, ""}, {"99999999999999", false, ""}});
    h.time.deserialize(UString("1500"));
    CHECK(h.time.getValue() == dvrTime(1, 500));
    h.time.setValue(dvrTime(12, 345));
    CHECK_EQUAL("12345", h.time.serialize().getUTF8());

    // An id is one word in its text form.
    checkTexts(h.context, dvrEntityId(UString("z")),
               {{"17@1001", true, "17@1001"}, {" 3", true, "3"}, {"a b", false, ""}, {"", false, ""}});
    h.context.deserialize(UString("17@1001"));
    CHECK_EQUAL("1001", h.context.getValue().getHost().getUTF8());
    CHECK_EQUAL("17", h.context.getValue().getName().getUTF8());

    // A text is taken as it is, the empty text and odd bytes included.
    checkTexts(h.text, UString("s"), {{"", true, ""}, {" a b ", true, " a b "}, {"=%zz\n", true, "=%zz\n"}});

    std::locale::global(previous);
    std::setlocale(LC_ALL, cLocale.c_str());
}

TEST(PropertyNotifiesOnlyRealChanges)
{
    Holder h;
    NotifyLog log;
    log.watch(h.text);
    log.watch(h.flag);

    h.text.setValue(UString("start")); // the value it holds
    h.text.deserialize(UString("start"));
    CHECK(log.take().empty());

    h.text.setValue(UString("other"));
    std::vector<Heard> const expected{{DVR_NOTIFY_PROPERTY_UPDATED, "h/text"}};
    CHECK(log.take() == expected);

    h.text.deserialize(UString(""));
    CHECK_EQUAL(1U, log.take().size());

    // A refused text changes and raises nothing; an equal value parsed from another text neither.
    h.flag.deserialize(UString("yes"));
    h.flag.deserialize(UString("00"));
    CHECK(log.take().empty());
    h.flag.deserialize(UString("01"));
    CHECK(h.flag.getValue());
    CHECK_EQUAL(1U, log.take().size());
}

// Reads the property it hears about from inside the notification, as observers of the tree do.
class ReadingObserver : public dvrObserver {
public:
    ~ReadingObserver() override { detachNotifiers(); }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        auto* property = dynamic_cast<dvrProperty<int>*>(data);
        if (flag != DVR_NOTIFY_PROPERTY_UPDATED || property == nullptr)
            return;
        seen.push_back(property->getValue());
        if (property->getValue() < 3)
            property->setValue(property->getValue() + 1); // changing it again from inside works too
    }

    std::vector<int> seen;
};

TEST(PropertyObserversRunWithoutTheLock)
{
    Holder h;
    ReadingObserver observer;
    h.number.addObserver(&observer, DVR_NOTIFY_PROPERTY_UPDATED);
    h.number.setValue(1);
    std::vector<int> const expected{1, 2, 3};
    CHECK(observer.seen == expected);
    CHECK_EQUAL(3, h.number.getValue());
}

TEST(PropertyWalksAsItselfAndAnnouncesItsEnd)
{
    entity_fixture::PathRecorder walker;
    NotifyLog log;
    {
        Holder h;
        h.count.for_each(walker);
        log.watch(h.count);
        log.watch(h.text);
    }
    std::vector<std::string> const visited{"h/count"};
    CHECK(walker.paths == visited);
    // Each property raises 0 in its own destructor, while it is still whole.
    std::vector<Heard> const heard = log.take();
    std::vector<Heard> const expected{{DVR_NOTIFY_DESTROYED, "-"}, {DVR_NOTIFY_DESTROYED, "-"}};
    CHECK(heard == expected);
}

} // namespace
