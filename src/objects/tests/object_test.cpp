// Tests of objects: naming by UUID and legacy name, labels, "set" lines, passwords, parent and children.
#include "objects/object.h"

#include "object_fixture.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "setting_fixture.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "tools/command.h"
#include "tools/string_conversion.h"

#include <UnitTest++/UnitTestPP.h>

#include <boost/uuid/uuid_io.hpp>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using object_fixture::makeSample;
using object_fixture::nilText;
using object_fixture::otherUUIDText;
using object_fixture::Sample;
using object_fixture::uuidText;
using setting_fixture::commandText;
using setting_fixture::u;

namespace {

// Watches one notifier for DVR_NOTIFY_DESTROYED and asks the dying object for its label then.
class LabelOnDestruction : public dvrObserver {
public:
    // The observer asks for DVR_NOTIFY_DESTROYED only, so each watched object adds at most one
    // label when it dies.
    explicit LabelOnDestruction(dvrObject& object) : m_object(&object)
    {
        object.addObserver(this, DVR_NOTIFY_DESTROYED);
    }
    // The detaching is done here, not left to a base destructor, because this class's members and
    // its receiveNotify still exist at this point.
    ~LabelOnDestruction() override { detachNotifiers(); }

    // The label is requested while the notification runs, so it shows what getLabel answers during
    // destruction. The text is kept as a std::string, so the tests can read it once the object is
    // gone.
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override
    {
        if (flag == DVR_NOTIFY_DESTROYED && m_object != nullptr)
            labels.push_back(m_object->getLabel().getUTF8());
    }

    std::vector<std::string> labels;

private:
    // Not an owning handle: a dvrSharedObject here would keep the object alive, and the
    // destruction the tests want to see would not happen.
    dvrObject* m_object = nullptr;
};

} // namespace

SUITE(Object)
{
    TEST(NewObject)
    {
        auto const object = makeSample();
        // The nil text is a fallback for an object with neither name, not a UUID it holds, so
        // hasUUID stays false. Storing the same text in the "uuid" setting turns hasUUID true, as
        // LegacyNameAndUUIDTogether checks.
        CHECK_EQUAL(nilText, object->getName());
        CHECK(!object->hasUUID());
        CHECK(!object->hasLegacyName());
        CHECK(object->getLegacyName().empty());
        // The identifier does not mirror getName from the start: it is still empty here, and is
        // filled once a "set" line for a name has been handled.
        CHECK(object->setting("identifier").empty());
        CHECK_EQUAL(dvr::US("local"), object->getDeviceHost());
        CHECK(!object->getParent());
        CHECK(!object->hasChildren());
        // The result can be dereferenced even when there are no children, so callers can walk it
        // without a null check.
        CHECK(object->getChildren()->empty());
        CHECK(object->getUUID().is_nil());
        // The legacy name is empty too, so a plain comparison of the two texts would match. An
        // empty name must find nothing.
        CHECK(!object->nameMatches(dvr::UString()));

        dvrSettingSet const& set = *object->getSettingSet();
        // Whole masks are compared, so an extra flag fails as well as a lacking one. The two
        // settings differ in one flag each: "legacyname" has LOCAL, "uuid" has NOSAVE.
        CHECK_EQUAL(DVR_SETTING_LOCAL | DVR_SETTING_HIDDEN | DVR_SETTING_ADVANCED, set.getFlags(dvr::US("legacyname")));
        CHECK_EQUAL(DVR_SETTING_HIDDEN | DVR_SETTING_ADVANCED | DVR_SETTING_NOSAVE, set.getFlags(dvr::US("uuid")));
        // Sample adds neither of these settings itself. They come from dvrObject, whose
        // constructor runs before Sample adds its own, and hold the numbers 0 and 1.
        CHECK_EQUAL(0, set.getNum(dvr::US("legacyname")));
        CHECK_EQUAL(1, set.getNum(dvr::US("uuid")));

        object->setDevicehost(dvr::US("remote-recorder"));
        CHECK_EQUAL(dvr::US("remote-recorder"), object->getDeviceHost());
    }

    // An id has three possible outcomes. UUID text becomes the name in lower case; other text
    // becomes the legacy name beside a fresh random UUID; empty text gives a random UUID and no
    // legacy name.
    TEST(ParseIdCases)
    {
        objects_fixture::WithoutCore const withoutCore;
        struct Case {
            char const* id;
            char const* name; // expected name; null: a fresh random UUID text
            bool hasLegacyName;
        };
        // Blanks count at one end only: a leading blank is skipped and not stored, while a
        // trailing one turns the whole text into a legacy name. Braces and missing hyphens do the
        // same, although the digits are right.
        Case const cases[] = {
            {"01234567-89ab-cdef-0123-456789abcdef", "01234567-89ab-cdef-0123-456789abcdef", false},
            {"01234567-89AB-CDEF-0123-456789ABCDEF", "01234567-89ab-cdef-0123-456789abcdef", false},
            {" 01234567-89ab-cdef-0123-456789abcdef", "01234567-89ab-cdef-0123-456789abcdef", false},
            {"invalidUUID", nullptr, true},
            {"{01234567-89ab-cdef-0123-456789abcdef}", nullptr, true},
            {"01234567-89ab-cdef-0123-456789abcdef ", nullptr, true},
            {"0123456789abcdef0123456789abcdef", nullptr, true},
            {"Kamera ä", nullptr, true},
            {"", nullptr, false},
        };
        for (Case const& c : cases) {
            // Each row gets a new object, so a legacy name left by one row cannot satisfy the
            // checks of the next.
            Sample object;
            object.parseId(u(c.id));
            std::string const name = object.getName().getUTF8();
            CHECK_CASE(c.id, object.hasUUID());
            CHECK_CASE_EQUAL(c.id, c.hasLegacyName, object.hasLegacyName());
            // The name, the identifier setting and the UUID value must agree. boost's to_string
            // writes lower-case hex with hyphens, so this comparison also holds the stored text to
            // that form.
            CHECK_CASE_EQUAL(c.id, name, object.setting("identifier").getUTF8());
            CHECK_CASE_EQUAL(c.id, name, boost::uuids::to_string(object.getUUID()));
            CHECK_CASE(c.id, object.nameMatches(object.getName()));
            if (c.name != nullptr) {
                CHECK_CASE_EQUAL(c.id, std::string(c.name), name);
                CHECK_CASE(c.id, object.getLegacyName().empty());
            } else {
                CHECK_CASE(c.id, dvrObject::isValidUUID(object.getName()));
                // A random UUID cannot be predicted, so only its properties are checked. Nil has
                // to be ruled out separately because isValidUUID accepts it.
                CHECK_CASE(c.id, name != c.id && name != nilText.getUTF8());
                CHECK_CASE_EQUAL(c.id, std::string(c.id), object.getLegacyName().getUTF8());
            }
            // A non-UUID id still finds the object through its legacy name; an upper-case UUID text
            // is stored in lower case and no longer matches as given.
            bool const matches = c.name == nullptr ? c.hasLegacyName : name == c.id;
            // For "01234567-89AB-..." the name is the lower-case text, so the id as given must
            // miss; the id with a leading blank misses too, as it was stored without the blank.
            // "invalidUUID" matches as legacy name, and "" matches nothing.
            CHECK_CASE_EQUAL(c.id, matches, object.nameMatches(u(c.id)));
        }
    }

    TEST(IsValidUUID)
    {
        struct Case {
            char const* text;
            bool valid;
        };
        // The accepted forms are those parseId takes as a UUID: either letter case, the nil UUID
        // and leading blanks. The refused rows include one digit too many, one too few and the
        // non-hex digit "g".
        Case const cases[] = {
            {"01234567-89ab-cdef-0123-456789abcdef", true},
            {"01234567-89AB-CDEF-0123-456789ABCDEF", true},
            {"00000000-0000-0000-0000-000000000000", true},
            {"  01234567-89ab-cdef-0123-456789abcdef", true},
            {"01234567-89ab-cdef-0123-456789abcdef ", false},
            {"01234567-89ab-cdef-0123-456789abcdef0", false},
            {"{01234567-89ab-cdef-0123-456789abcdef}", false},
            {"0123456789abcdef0123456789abcdef", false},
            {"01234567-89ab-cdef-0123-456789abcde", false},
            {"01234567-89ab-cdef-0123-456789abcdeg", false},
            {"", false},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.text, c.valid, dvrObject::isValidUUID(u(c.text)));
    }

    TEST(GeneratedUUIDsAreRandomVersion4)
    {
        boost::uuids::uuid const first = dvrObject::generateUUID();
        boost::uuids::uuid const second = dvrObject::generateUUID();
        // A version 4 UUID has 122 random bits, so two equal results by chance are not a practical
        // concern for this check.
        CHECK(first != second);
        CHECK_EQUAL(4, static_cast<int>(first.version()));
        CHECK_EQUAL(static_cast<int>(boost::uuids::uuid::variant_rfc_4122), static_cast<int>(first.variant()));
        CHECK_EQUAL(dvr::US("cam-3"), dvrObject::generateName(dvr::US("cam"), 3));
        // The number is appended after a hyphen with its own sign, so -1 yields two hyphens in a
        // row.
        CHECK_EQUAL(dvr::US("cam--1"), dvrObject::generateName(dvr::US("cam"), -1));
    }

    // One parseId call produces two lines: first the new "uuid", then the "identifier" that is
    // refreshed to follow it.
    TEST(IdentityChangesReachTheObjectAsSetLines)
    {
        setting_fixture::Services services;
        auto const object = makeSample();
        object->parseId(uuidText);
        std::vector<dvrCommand> const commands = object->commands();
        CHECK_EQUAL(2u, commands.size());
        // A failed CHECK does not end the test, so the size is tested again before the elements
        // are read.
        if (commands.size() == 2) {
            // The word after the type is the object's name. It is already the new UUID in the very
            // line that sets the UUID.
            CHECK_EQUAL("set sample 01234567-89ab-cdef-0123-456789abcdef uuid string "
                        "01234567-89ab-cdef-0123-456789abcdef",
                        commandText(commands[0]));
            CHECK_EQUAL("set sample 01234567-89ab-cdef-0123-456789abcdef identifier string "
                        "01234567-89ab-cdef-0123-456789abcdef",
                        commandText(commands[1]));
        }
        CHECK(services.commands().empty()); // an owned set sends nothing to the console

        // The "name" setting replaces the numbered label but has no part in getName, which depends
        // on the UUID and the legacy name.
        object->getSettingSet()->setS(dvr::US("name"), dvr::US("Obj label"));
        CHECK_EQUAL(dvr::US("Obj label"), object->getLabel());
        CHECK_EQUAL(uuidText, object->getName());

        object->parseId(otherUUIDText);
        CHECK_EQUAL(otherUUIDText, object->getName());
        CHECK_EQUAL(otherUUIDText, object->setting("identifier"));
        CHECK(!object->hasLegacyName());

        // An id that is no UUID does not leave the earlier UUID in place: the object gets a new
        // random one, and the text becomes its legacy name.
        object->parseId(dvr::US("invalidUUID"));
        dvr::UString const generated = object->getName();
        CHECK(generated != otherUUIDText);
        CHECK_EQUAL(generated, object->setting("identifier"));
        CHECK(object->nameMatches(dvr::US("invalidUUID")));
        // A second such id draws another UUID and replaces the legacy name, so "invalidUUID" is no
        // longer what getLegacyName returns.
        object->parseId(dvr::US("anotherName"));
        CHECK(object->getName() != generated);
        CHECK_EQUAL(dvr::US("anotherName"), object->getLegacyName());
    }

    // This fixes the order in which getName chooses: the stored "uuid" text unless it is empty or
    // nil, then the legacy name, then the nil text. The identifier follows that choice when the
    // names change through the plain setters.
    TEST(LegacyNameAndUUIDTogether)
    {
        setting_fixture::Services services;
        auto const object = makeSample();
        object->setLegacyName(dvr::US("Banaani"));
        CHECK_EQUAL(dvr::US("Banaani"), object->getName());
        CHECK_EQUAL(dvr::US("Banaani"), object->setting("identifier"));
        CHECK(!object->hasUUID());

        auto const parsed = dvr::tryFromString<boost::uuids::uuid>(uuidText);
        CHECK(parsed.is_initialized());
        // The UUID takes over as name and identifier, but the legacy name stays stored beside it.
        object->setUUID(*parsed);
        CHECK_EQUAL(uuidText, object->getName());
        CHECK_EQUAL(uuidText, object->setting("identifier"));
        CHECK_EQUAL(dvr::US("Banaani"), object->getLegacyName());

        // With a UUID present, a new legacy name changes neither name nor identifier, yet
        // nameMatches answers to it at once.
        object->setLegacyName(dvr::US("Omena"));
        CHECK_EQUAL(uuidText, object->getName());
        CHECK_EQUAL(uuidText, object->setting("identifier"));
        CHECK_EQUAL(dvr::US("Omena"), object->getLegacyName());
        CHECK(object->nameMatches(dvr::US("Omena")));

        // The nil UUID counts as a UUID but does not name the object.
        object->getSettingSet()->setSn(dvr::US("uuid"), nilText);
        // getUUID is nil both for a stored nil UUID and for no valid UUID at all; only hasUUID
        // tells the two apart.
        CHECK(object->hasUUID());
        CHECK(object->getUUID().is_nil());
        CHECK_EQUAL(dvr::US("Omena"), object->getName());
        // With the legacy name gone as well, the nil text is all that is left to name the object.
        object->getSettingSet()->setSn(dvr::US("legacyname"), dvr::UString());
        CHECK_EQUAL(nilText, object->getName());

        // An invalid stored text still names the object.
        object->getSettingSet()->setSn(dvr::US("uuid"), dvr::US("not-a-uuid"));
        // hasUUID asks whether the stored text is a valid UUID, while getName takes the text as it
        // is, so the two can disagree.
        CHECK(!object->hasUUID());
        CHECK(object->getUUID().is_nil());
        CHECK_EQUAL(dvr::US("not-a-uuid"), object->getName());
    }

    TEST(PlainSetterDeliversOneLineSilentSetterNone)
    {
        setting_fixture::Services services;
        auto const object = makeSample();
        object->parseId(uuidText);
        // Drops the two lines that parseId caused, so the count below covers the plain setter
        // alone.
        object->clearCommands();
        object->getSettingSet()->setS(dvr::US("name"), dvr::US("name"));
        std::vector<dvrCommand> const commands = object->commands();
        CHECK_EQUAL(1u, commands.size());
        if (commands.size() == 1) {
            // The parameters of a "set" line are, in order: type, object name, setting, kind and
            // value. The type is param[0].
            dvrCommand const& command = commands[0];
            CHECK_EQUAL(dvr::US("set"), command.command);
            CHECK_EQUAL(uuidText, command.param[1]);
            CHECK_EQUAL(dvr::US("name"), command.param[2]);
            CHECK_EQUAL(dvr::US("string"), command.param[3]);
            CHECK_EQUAL(dvr::US("name"), command.param[4]);
        }
        object->clearCommands();
        // The silent setter bypasses handleCommand, so whatever that method does beyond storing
        // the value, such as refreshing the identifier, does not happen.
        object->getSettingSet()->setSn(dvr::US("name"), dvr::US("newname"));
        CHECK(object->commands().empty());
    }

    TEST(SetLines)
    {
        struct Case {
            char const* name;
            char const* kind;
            char const* value;
            char const* setting; // the setting read afterwards
            char const* expected;
        };
        // An "int" line is read as far as its digits go: "12abc" gives 12 and "abc" gives 0. A
        // "string" line to an integer setting must be a number as a whole, so "nine" leaves the 5.
        // Any text fits a string setting, even from an "int" line. The kinds "text" and "" and the
        // unknown setting "missing" change nothing.
        Case const cases[] = {
            {"count", "int", "42", "count", "42"},
            {"count", "int", " -7", "count", "-7"},
            {"count", "int", "12abc", "count", "12"},
            {"count", "int", "abc", "count", "0"},
            {"count", "string", "9", "count", "9"},
            {"count", "string", "nine", "count", "5"},
            {"name", "string", "Front door", "name", "Front door"},
            {"name", "string", "", "name", ""},
            {"name", "int", "3", "name", "3"},
            {"name", "text", "Other", "name", "Before"},
            {"name", "", "Other", "name", "Before"},
            {"missing", "int", "3", "count", "5"},
            {"missing", "string", "x", "name", "Before"},
            {"legacyname", "string", "Kamera", "identifier", "Kamera"},
        };
        setting_fixture::Services services;
        for (Case const& c : cases) {
            std::string const caseName = std::string(c.name) + " " + c.kind + " " + c.value;
            auto const object = makeSample();
            // The starting values 5 and "Before" differ from every value sent, so an ignored line
            // can be told from an applied one. The silent setters put them in place without
            // causing lines.
            object->getSettingSet()->setIn(dvr::US("count"), 5);
            object->getSettingSet()->setSn(dvr::US("name"), dvr::US("Before"));
            dvrCommand command(dvr::US("set"));
            // The object does not have the name "ignored-id", and the line is applied all the
            // same: handleCommand leaves the choice of the object to its caller.
            command << dvr::US("sample") << dvr::US("ignored-id") << u(c.name) << u(c.kind) << u(c.value);
            object->handleCommand(command);
            CHECK_CASE_EQUAL(caseName, std::string(c.expected), object->setting(c.setting).getUTF8());
            // Handling a received line must not send one to the console in turn.
            CHECK_CASE(caseName, services.commands().empty());
        }
    }

    TEST(IdentifierIsRefreshedEvenWhenNothingChanged)
    {
        setting_fixture::Services services;
        auto const object = makeSample();
        // The silent setter stores the legacy name but leaves the identifier behind, still empty.
        object->getSettingSet()->setSn(dvr::US("legacyname"), dvr::US("Kamera"));
        CHECK(object->setting("identifier").empty());
        dvrCommand command(dvr::US("set"));
        command << dvr::US("sample") << dvr::US("x") << dvr::US("legacyname") << dvr::US("string") << dvr::US("Kamera");
        // The line carries the value already stored, so nothing changes in "legacyname". If the
        // refresh depended on a change, the identifier would stay empty here.
        object->handleCommand(command);
        CHECK_EQUAL(dvr::US("Kamera"), object->setting("identifier"));
    }

    TEST(PasswordsAreNeverStoredInTheClear)
    {
        setting_fixture::Services services;
        auto const object = makeSample();
        setting_fixture::ChangeRecorder recorder;
        // Registered before the first password arrives, so a notification carrying clear text from
        // any step of this test would be recorded.
        object->getSettingSet()->addObserver(&recorder, DVR_NOTIFY_SETTING_CHANGE);

        struct Case {
            char const* value;
            char const* stored;
        };
        // The test scrambler writes "}salt" and the reversed text: "secret" becomes "}salt" +
        // "terces". A leading "}" marks a value as scrambled already, and it is stored unchanged.
        // In " }spaced" the blank comes first, so it counts as clear text and is scrambled. Empty
        // stays empty, with no prefix.
        Case const cases[] = {
            {"secret", "}saltterces"},
            {"", ""},
            {"}stored", "}stored"},
            {" }spaced", "}saltdecaps} "},
        };
        for (Case const& c : cases) {
            dvrCommand command(dvr::US("set"));
            command << dvr::US("sample") << object->getName() << dvr::US("password") << dvr::US("string") << u(c.value);
            object->handleCommand(command);
            CHECK_CASE_EQUAL(c.value, std::string(c.stored), object->setting("password").getUTF8());
        }
        // The plain setter scrambles too, and the line it hands back carries only the scrambled form.
        object->clearCommands();
        // Unlike the rows above, this goes through the set's own setter, which has to scramble
        // before it builds the line, since param[4] of that line carries the value.
        object->getSettingSet()->setS(dvr::US("password"), dvr::US("hunter2"));
        CHECK_EQUAL(dvr::US("}salt2retnuh"), object->setting("password"));
        for (dvrCommand const& command : object->commands())
            CHECK(command.param[4].find(dvr::US("hunter2")) == dvr::UString::npos);
        // The recorder has collected since before the first row, so both clear texts are searched
        // for, not just the last one.
        for (setting_fixture::Received const& received : recorder.received()) {
            CHECK(received.text.find(dvr::US("secret")) == dvr::UString::npos);
            CHECK(received.text.find(dvr::US("hunter2")) == dvr::UString::npos);
        }
    }

    TEST(PasswordIsNotStoredWithoutAScrambler)
    {
        // Declared before the scoped scrambler, so it is destroyed after it: locals are destroyed
        // in reverse order.
        objects_fixture::WithoutCore const withoutCore;
        // Passwords cannot be scrambled here (the cipher is missing): the scrambler answers no value.
        dvr::ScopedService<dvr::PasswordScrambler> const cannotScramble(&dvr::PasswordScrambler::standIn());
        auto const object = makeSample();
        // A known old password, stored silently and already in scrambled form, shows whether the
        // failed change touches it.
        object->getSettingSet()->setSn(dvr::US("password"), dvr::US("}saltold"));
        dvr::testing::LogCapture log;
        dvrCommand command(dvr::US("set"));
        command << dvr::US("sample") << object->getName() << dvr::US("password") << dvr::US("string")
                << dvr::US("secret");
        object->handleCommand(command);
        // When scrambling fails, the old value stays: the setting is neither emptied nor given the
        // clear text, and the log tells why.
        CHECK_EQUAL(dvr::US("}saltold"), object->setting("password"));
        CHECK(log.contains("cannot be scrambled"));
    }

    // Without a "name" setting, the label is the type and the object's place among the living
    // objects of that type, in order of creation. The handles are kept to the end of the test
    // because a released object would no longer be counted.
    TEST(LabelsNumberObjectsOfOneType)
    {
        auto const first = makeSample();
        auto const other = makeSample(dvr::US("other"));
        auto const second = makeSample();
        CHECK_EQUAL(dvr::US("sample (1)"), first->getLabel());
        CHECK_EQUAL(dvr::US("sample (2)"), second->getLabel());
        // Each type has its own count: "other" was created between the two samples, yet it is
        // number 1 and the second sample is number 2.
        CHECK_EQUAL(dvr::US("other (1)"), other->getLabel());

        first->parseId(uuidText);
        // A UUID names the object but does not enter its label.
        CHECK_EQUAL(dvr::US("sample (1)"), first->getLabel());

        // An older object that was never labelled still counts.
        auto const fresh = makeSample(dvr::US("fresh"));
        auto const freshSecond = makeSample(dvr::US("fresh"));
        // The number is 2 although "fresh" was never asked for a label, so numbers cannot be
        // handed out on the first call of getLabel.
        CHECK_EQUAL(dvr::US("fresh (2)"), freshSecond->getLabel());

        auto const third = makeSample();
        CHECK_EQUAL(dvr::US("sample (3)"), third->getLabel());
    }

    TEST(LabelNumbersCloseUpWhenAnOlderObjectGoes)
    {
        auto first = makeSample();
        auto const second = makeSample();
        CHECK_EQUAL(dvr::US("sample (2)"), second->getLabel());
        // Assigning an empty handle drops the last reference, so the object is destroyed here and
        // not at the end of the test.
        first = dvrSharedObject<Sample>();
        // The number is worked out again on each call. A label is therefore no lasting key for an
        // object: the same one went from 2 to 1.
        CHECK_EQUAL(dvr::US("sample (1)"), second->getLabel());
    }

    TEST(LabelInsideTheDestructorUsesTheRememberedType)
    {
        auto const older = makeSample();
        auto dying = makeSample();
        // Asking for the label while the object is whole is what lets it remember its type. Once
        // the Sample part is destroyed, a virtual call to getType no longer reaches Sample's
        // version.
        CHECK_EQUAL(dvr::US("sample (2)"), dying->getLabel());
        LabelOnDestruction watcher(*dying);
        // The older object is still alive and the dying one still has its own place during the
        // notification, so the number stays 2.
        dying = dvrSharedObject<Sample>();
        CHECK_EQUAL(1u, watcher.labels.size());
        if (!watcher.labels.empty())
            CHECK_EQUAL("sample (2)", watcher.labels[0]);
    }

    TEST(LabelInsideTheDestructorOfAnObjectNeverAskedForItsType)
    {
        auto dying = makeSample();
        LabelOnDestruction watcher(*dying);
        // No label was asked for before this point, so no type is remembered and the label falls
        // back to the word "object".
        dying = dvrSharedObject<Sample>();
        CHECK_EQUAL(1u, watcher.labels.size());
        if (!watcher.labels.empty())
            CHECK_EQUAL("object (1)", watcher.labels[0]);
    }

    TEST(LabelsWhileOtherThreadsCreateAndDestroyObjects)
    {
        auto const labelled = makeSample(dvr::US("watcher"));
        std::atomic<bool> stop{false};
        std::thread churn([&stop] {
            // The thread has at most one "churn" object alive at a time. The stop flag ends the
            // loop early once the main thread has finished its own rounds.
            for (int i = 0; i < 500 && !stop.load(); ++i) {
                auto object = makeSample(dvr::US("churn"));
                object = dvrSharedObject<Sample>();
            }
        });
        for (int i = 0; i < 500; ++i) {
            auto const late = makeSample(dvr::US("churn"));
            // The other thread may or may not have an older "churn" object alive at this moment,
            // so both 1 and 2 are right. A higher number would mean that a destroyed object was
            // still counted.
            dvr::UString const label = late->getLabel();
            CHECK(label == dvr::US("churn (1)") || label == dvr::US("churn (2)"));
        }
        stop.store(true);
        // The join must come before the end of the test: the thread uses "stop" by reference, and
        // destroying a joinable std::thread ends the program.
        churn.join();
        // The "churn" objects that came and went have not moved the number of another type.
        CHECK_EQUAL(dvr::US("watcher (1)"), labelled->getLabel());
    }
}

SUITE(ObjectTree)
{
    TEST(ParentAndChildren)
    {
        setting_fixture::Services services;
        auto const parent = makeSample();
        auto const child1 = makeSample();
        auto const child2 = makeSample();

        child1->parseId(uuidText);
        // addChild and setParent each make one direction of the link. child1 is listed but has no
        // parent, and child2 has a parent but is not listed, which the checks below rely on.
        parent->addChild(child1);
        child2->setParent(parent);
        CHECK(parent->hasChildren());
        {
            auto const children = parent->getChildren();
            CHECK_EQUAL(1u, children->size());
            // The count is tested first because at() throws for a key that is not there.
            CHECK(children->count(uuidText) == 1 && children->at(uuidText) == child1);
        }
        CHECK(!child1->getParent());
        CHECK(child2->getParent() == parent);
        CHECK(!parent->getParent());
        CHECK_EQUAL(1u, child2->parentsSeen.size());

        // The UUID must be set before addChild, since the child is filed under the name it has at
        // that moment.
        child2->parseId(otherUUIDText);
        parent->addChild(child2);
        auto const both = parent->getChildren();
        CHECK_EQUAL(2u, both->size());
        // The children are ordered by name, not by time of adding: "0123..." sorts before
        // "fedc...".
        CHECK(both->begin()->second == child1);
        CHECK(both->rbegin()->second == child2);

        parent->removeChild(uuidText);
        auto const one = parent->getChildren();
        CHECK_EQUAL(1u, one->size());
        CHECK(one->begin()->second == child2);
        CHECK(parent->hasChildren());
        CHECK_EQUAL(2u, both->size()); // a snapshot taken earlier is untouched

        // Removing a name that is not listed has no effect on the other children.
        parent->removeChild(dvr::US("nobody"));
        CHECK_EQUAL(1u, parent->getChildren()->size());
        parent->removeChild(otherUUIDText);
        CHECK(!parent->hasChildren());
    }

    TEST(ChildKeysAndReplacement)
    {
        setting_fixture::Services services;
        auto const parent = makeSample();
        auto const first = makeSample();
        auto const second = makeSample();
        first->setLegacyName(dvr::US("same"));
        second->setLegacyName(dvr::US("same"));
        parent->addChild(first);
        // Both objects are named "same", so the second takes the place of the first under that key
        // instead of adding an entry.
        parent->addChild(second);
        auto const children = parent->getChildren();
        CHECK_EQUAL(1u, children->size());
        CHECK(children->at(dvr::US("same")) == second);

        // The key is the name at the time of adding.
        second->setLegacyName(dvr::US("renamed"));
        CHECK(parent->getChildren()->count(dvr::US("same")) == 1);

        // An empty handle has no name to be filed under; it is ignored and adds no entry.
        parent->addChild(dvrSharedObject<dvrObject>());
        CHECK_EQUAL(1u, parent->getChildren()->size());
    }

    TEST(ParentLinkIsWeak)
    {
        auto const child = makeSample();
        auto parent = makeSample();
        child->setParent(parent);
        CHECK(child->getParent() == parent);
        // This was the last handle to the parent. Had the child held an owning one, the parent
        // would live on and getParent would still return it.
        parent = dvrSharedObject<Sample>();
        CHECK(!child->getParent());

        auto const other = makeSample();
        child->setParent(other);
        child->setParent(dvrSharedObject<dvrObject>());
        CHECK(!child->getParent());
        // The three entries are the calls with parent, other and the empty handle. The death of
        // the first parent calls onSetParent no further time.
        CHECK_EQUAL(3u, child->parentsSeen.size());
        // Entry 0 points to an object that is gone, so only entries 1 and 2 are compared.
        if (child->parentsSeen.size() == 3)
            CHECK(child->parentsSeen[1] == other.operator->() && child->parentsSeen[2] == nullptr);
    }

    TEST(SnapshotsWhileAnotherThreadChangesChildren)
    {
        setting_fixture::Services services;
        auto const parent = makeSample();
        std::vector<dvrSharedObject<Sample>> pool;
        for (int i = 0; i < 8; ++i) {
            pool.push_back(makeSample());
            // The children need different names: without one, each would be called by the nil UUID
            // and all eight would share a single key. The names stay fixed from here on, so a key
            // in a snapshot must equal its child's name.
            pool.back()->setLegacyName(dvr::UString::format(dvr::US("child-%d"), i));
        }
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (int round = 0; round < 300; ++round) {
                // Both threads use the pool after this point, but neither changes it, so it needs
                // no lock.
                for (auto const& child : pool)
                    parent->addChild(child);
                for (auto const& child : pool)
                    parent->removeChild(child->getName());
            }
            done.store(true);
        });
        // A plain int is enough, because only the reading thread counts; the result is checked
        // after the join.
        int bad = 0;
        while (!done.load()) {
            auto const snapshot = parent->getChildren();
            // The size is taken before the walk. If the writer could alter the map behind this
            // handle, the number of entries walked could differ from it.
            std::size_t const size = snapshot->size();
            std::size_t walked = 0;
            for (auto const& [name, child] : *snapshot) {
                ++walked;
                if (!child || child->getName() != name)
                    ++bad;
            }
            // A snapshot may catch the writer in the middle of a round, so any size from 0 to 8 is
            // right.
            if (walked != size || size > pool.size())
                ++bad;
            static_cast<void>(parent->hasChildren());
        }
        writer.join();
        CHECK_EQUAL(0, bad);
        // Each round removes everything it added, so the parent ends without children.
        CHECK(!parent->hasChildren());
    }
}
