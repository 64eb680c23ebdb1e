// Value changes of a setting set: expected values and results, notifications after the lock is let
// go, save requests, the "set" commands, limits, settings lines, passwords, and concurrent setters.
#include "objects/setting_set.h"

#include "objects/tests/setting_fixture.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Result = dvrSettingSet::SetResult;
using setting_fixture::ChangeRecorder;
using setting_fixture::Services;
using setting_fixture::u;

// Goes through the stream operator, the same one the check macros use to print a result when a
// comparison fails.
std::string str(Result result)
{
    std::ostringstream out;
    out << result;
    return out.str();
}

// s0 a number, s1 a text, s2 a check box.
struct ThreeSettings {
    // The order of the add calls gives the settings their numbers, 0 to 2, which some tests use in
    // place of the names. No value is set, so they start as 0, the empty text and false.
    ThreeSettings()
    {
        set.add("s0", "title0", "tooltip0.", {DVR_NUMBER, DVR_VALUE_INT});
        set.add("s1", "title1", "", {DVR_TEXT, DVR_VALUE_STRING});
        set.add("s2", "title2", "", {DVR_CHECKBOX, DVR_VALUE_INT});
    }
    // Declared before the set, so the recorders are in place before the set is built and are
    // removed only after it is destroyed.
    Services services;
    dvrSettingSet set;
};

} // namespace

SUITE(SettingSetChanges)
{
    TEST(ResultNames)
    {
        CHECK_EQUAL("SUCCESS", str(Result::SUCCESS));
        CHECK_EQUAL("ALREADY_SET", str(Result::ALREADY_SET));
        CHECK_EQUAL("UNEXPECTED_VALUE", str(Result::UNEXPECTED_VALUE));
        CHECK_EQUAL("NOT_FOUND", str(Result::NOT_FOUND));
        // A value outside the enumeration prints as its number instead of as an empty or wrong
        // name.
        CHECK_EQUAL("7", str(static_cast<Result>(7)));
    }

    TEST_FIXTURE(ThreeSettings, SilentSetterNotifiesOnceAndAsksForASave)
    {
        ChangeRecorder recorder;
        set.addObserver(&recorder, DVR_NOTIFY_SETTING_CHANGE);
        // The setters ending in n notify and ask for a save but issue no command, which is why the
        // command list stays empty below while the save count is 1.
        CHECK_EQUAL(Result::SUCCESS, set.setIn("s0", 123));
        auto const received = recorder.received();
        CHECK_EQUAL(1u, received.size());
        CHECK_EQUAL(DVR_NOTIFY_SETTING_CHANGE, received.at(0).flag);
        CHECK_EQUAL(dvrChangedSetting::IVALUE, received.at(0).changes);
        CHECK_EQUAL(123, received.at(0).integer);
        CHECK_EQUAL("s0", received.at(0).name.getUTF8());
        CHECK_EQUAL(123, set.getI("s0"));
        CHECK_EQUAL("123", set.getS("s0").getUTF8());
        CHECK_EQUAL(1, services.saves());
        CHECK(services.commands().empty());

        CHECK_EQUAL(Result::ALREADY_SET, set.setIn("s0", 123));
        // A text that is no whole number is answered with ALREADY_SET, the same result as for an
        // equal value, so a caller cannot tell the two apart. Neither notifies nor asks for a
        // save.
        CHECK_EQUAL(Result::ALREADY_SET, set.setSn("s0", "12x")); // no number: not taken
        CHECK_EQUAL(1u, recorder.received().size());
        CHECK_EQUAL(1, services.saves());

        // Leading space is accepted and the value is held in its plain form, "9". The record is
        // marked SVALUE because the change came in as text, even though the setting is an integer.
        CHECK_EQUAL(Result::SUCCESS, set.setSn("s0", " 9"));
        CHECK_EQUAL(dvrChangedSetting::SVALUE, recorder.received().back().changes);
        CHECK_EQUAL("9", recorder.received().back().text.getUTF8());
    }

    TEST_FIXTURE(ThreeSettings, ConditionalChanges)
    {
        struct Step {
            int s0;
            int s0Expected;
            char const* s1;
            char const* s1Expected;
            bool s2;
            bool s2Expected;
            Result result;
            int s0After;
            char const* s1After;
            // Each step builds on the state the one before it left. Step 1 expects 5, "xxx" and
            // true where 0, "" and false are held, so nothing changes. Step 2 names the held
            // values and succeeds. Step 3 still expects the old 0 where step 2 stored 1, and step
            // 4 repeats the change with the right expectation.
            bool s2After;
        } const steps[] = {
            {1, 5, "x", "xxx", true, true, Result::UNEXPECTED_VALUE, 0, "", false},
            {1, 0, "x", "", true, false, Result::SUCCESS, 1, "x", true},
            {2, 0, "xx", "", false, false, Result::UNEXPECTED_VALUE, 1, "x", true},
            {2, 1, "xx", "x", false, true, Result::SUCCESS, 2, "xx", false},
        };
        int step = 0;
        for (auto const& s : steps) {
            ++step;
            // The third argument is the value the setting must hold for the change to go through;
            // all three setters have to agree on the result in each step.
            CHECK_CASE_EQUAL(step, s.result, set.setI("s0", s.s0, s.s0Expected));
            CHECK_CASE_EQUAL(step, s.result, set.setS("s1", u(s.s1), u(s.s1Expected)));
            CHECK_CASE_EQUAL(step, s.result, set.setB("s2", s.s2, s.s2Expected));
            CHECK_CASE_EQUAL(step, s.s0After, set.getI("s0"));
            CHECK_CASE_EQUAL(step, std::string(s.s1After), set.getS("s1").getUTF8());
            CHECK_CASE_EQUAL(step, s.s2After, set.getB("s2"));
        }
        // Only the successful steps issue commands; an unexpected value issues none.
        std::vector<std::string> const commands{
            "set global global s0 int 1", "set global global s1 string x",  "set global global s2 int 1",
            "set global global s0 int 2", "set global global s1 string xx", "set global global s2 int 0",
        };
        CHECK(services.commands() == commands);
    }

    TEST_FIXTURE(ThreeSettings, MissingSettings)
    {
        CHECK_EQUAL(Result::NOT_FOUND, set.setI("nope", 1));
        CHECK_EQUAL(Result::NOT_FOUND, set.setS("nope", "x"));
        CHECK_EQUAL(Result::NOT_FOUND, set.setB("nope", 1));
        CHECK_EQUAL(Result::NOT_FOUND, set.setBn("nope", 1));
        // The settings are numbered 0 to 2, so 3 is the first number past the end and 99 lies far
        // beyond it.
        CHECK_EQUAL(Result::NOT_FOUND, set.setIn(3u, 1));
        CHECK_EQUAL(Result::NOT_FOUND, set.setSn(99u, "x"));
        CHECK(!set.setLimits("nope", {0, 1}));
        // Returns no result to check; an unknown name must simply leave everything as it was.
        set.setLabel("nope", "x");
        CHECK(services.commands().empty());
        CHECK_EQUAL(0, services.saves());
    }

    TEST_FIXTURE(ThreeSettings, CommandsOfThePlainSetters)
    {
        CHECK_EQUAL(Result::SUCCESS, set.setB("s2", 1));
        CHECK(set.getB("s2"));
        CHECK_EQUAL(1, set.getI("s2"));
        // The silent form changes the value back to 0 without a command, so the list below holds
        // "s2 int 1" but no "s2 int 0".
        CHECK_EQUAL(Result::SUCCESS, set.setBn("s2", 0));
        CHECK(!set.getB("s2"));

        CHECK_EQUAL(Result::SUCCESS, set.setS("s1", "x"));
        // An equal value still issues its command, hence "s1 string x" twice in the list. Only the
        // unexpected value on the next line issues none.
        CHECK_EQUAL(Result::ALREADY_SET, set.setS("s1", "x"));
        CHECK_EQUAL(Result::UNEXPECTED_VALUE, set.setS("s1", "x", dvr::UString("y")));
        // An integer setting given text: the command carries the value the setting holds.
        CHECK_EQUAL(Result::ALREADY_SET, set.setS("s0", "zz"));
        // The set's type is the first word after "set" in a command. Only the change made after
        // this line carries "camera"; the earlier ones say "global".
        set.setType("camera");
        CHECK_EQUAL(Result::SUCCESS, set.setI(0u, -4));
        std::vector<std::string> const commands{
            "set global global s2 int 1",   "set global global s1 string x",  "set global global s1 string x",
            "set global global s0 string 0", "set camera global s0 int -4",
        };
        CHECK(services.commands() == commands);
    }

    TEST_FIXTURE(ThreeSettings, NoSaveSettingsAskForNoSave)
    {
        // The flag belongs to the one setting: its change is announced like any other, but no save
        // is requested for it.
        set.add("status", "", "", {DVR_TEXT, DVR_VALUE_STRING}, DVR_SETTING_NOSAVE);
        ChangeRecorder recorder;
        set.addObserver(&recorder, DVR_NOTIFY_SETTING_CHANGE);
        CHECK_EQUAL(Result::SUCCESS, set.setSn("status", "connected"));
        CHECK_EQUAL(1u, recorder.received().size());
        CHECK_EQUAL(0, services.saves());
        // The set's own no-save switch keeps lines out of the file, not the save request.
        set.setNoSave(true);
        CHECK_EQUAL(Result::SUCCESS, set.setIn("s0", 5));
        CHECK_EQUAL(1, services.saves());
    }

    TEST_FIXTURE(ThreeSettings, LimitsClampTheValue)
    {
        struct Case {
            int value;
            int after;
            // setIn does not clamp to limits that are already in place. In the second case -5 is
            // stored although the first case left the limits 0 to 10, and only the next setLimits
            // call brings it to 0, with a second notification. The value 5 fits, so the limits
            // notification comes alone.
            std::size_t notifications; // limits, and the clamping change when there is one
        } const cases[] = {{50, 10, 2}, {-5, 0, 2}, {5, 5, 1}};
        for (auto const& c : cases) {
            set.setIn("s0", c.value);
            // Made after setIn, so that change is not counted, and made anew for each case, so the
            // records start empty.
            ChangeRecorder recorder;
            set.addObserver(&recorder, DVR_NOTIFY_SETTING_LIMITS);
            set.addObserver(&recorder, DVR_NOTIFY_SETTING_CHANGE);
            CHECK_CASE(c.value, set.setLimits("s0", {0, 10}));
            CHECK_CASE_EQUAL(c.value, c.after, set.getI("s0"));
            auto const received = recorder.received();
            CHECK_CASE_EQUAL(c.value, c.notifications, received.size());
            // The limits are announced first and the clamping change after them. The limits
            // notification carries the setting's name but no change bits.
            CHECK_CASE_EQUAL(c.value, DVR_NOTIFY_SETTING_LIMITS, received.at(0).flag);
            CHECK_CASE_EQUAL(c.value, 0, received.at(0).changes);
            CHECK_CASE_EQUAL(c.value, std::string("s0"), received.at(0).name.getUTF8());
            CHECK_CASE(c.value, set.get("s0")->limits == dvrSetting::Limits(0, 10));
        }
        // The default becomes the value as given: 20 stays 20 although the upper limit is 10.
        CHECK(set.setLimitsAndDefault("s0", {0, 10}, 20));
        CHECK_EQUAL(20, set.getI("s0"));
        CHECK(!set.setLimitsAndDefault("nope", {0, 10}, 20));
    }

    TEST_FIXTURE(ThreeSettings, SetLabelChangesNothingElse)
    {
        ChangeRecorder recorder;
        set.addObserver(&recorder, DVR_NOTIFY_SETTING_CHANGE);
        set.setLabel("s1", "Renamed");
        CHECK_EQUAL("Renamed", set.get("s1")->label.getUTF8());
        CHECK(recorder.received().empty());
        CHECK_EQUAL(0, services.saves());
    }

    TEST(SettingsLines)
    {
        objects_fixture::WithoutCore const withoutCore;
        dvrSettingSet set;
        set.setType("camera");
        set.add("s0", "", "", {DVR_NUMBER, DVR_VALUE_INT});
        {
            // The group is open only while this object lives, so the block decides which settings
            // belong to it. The group leaves no trace in the collected lines.
            auto const group = set.createGroup("g", "Group");
            set.add("text", "", "", {DVR_TEXT, DVR_VALUE_STRING});
            set.add("empty", "", "", {DVR_TEXT, DVR_VALUE_STRING});
        }
        set.add("status", "", "", {DVR_TEXT, DVR_VALUE_STRING}, DVR_SETTING_NOSAVE);
        set.add("caption", "Caption", "", {DVR_LABEL, DVR_VALUE_NONE});
        set.addHidden("hidden", DVR_VALUE_INT);
        set.add("list", "", "", {DVR_LIST, DVR_VALUE_STRING});
        set.setIn("s0", 123);
        // Line breaks are dropped when the line is written, since each setting must stay on one
        // line: "a\r\nb c\n" comes out as "ab c".
        set.setSn("text", "a\r\nb c\n");
        set.setSn("status", "x");
        set.setIn("hidden", 7);
        // Spaces and commas inside an item are escaped because a bare comma separates the items:
        // "p q" and "r,s" become "p%20q,r%2cs".
        set.serializeList(static_cast<int>(set.getNum("list")), std::vector<dvr::UString>{"p q", "r,s"});

        dvr::UString text("before\n");
        std::size_t const length = set.collectSettings(text);
        // The status setting is missing because of its no-save flag and the caption because it
        // holds no value. An empty text still gets its line, which ends in a space.
        std::string const lines = "set camera global s0 int 123\n"
                                  "set camera global text string ab c\n"
                                  "set camera global empty string \n"
                                  "set camera global hidden int 7\n"
                                  "set camera global list string p%20q,r%2cs\n";
        CHECK_EQUAL("before\n" + lines, text.getUTF8());
        // The lines are appended to what the text already held, and the result is the length of
        // the whole text, "before\n" included.
        CHECK_EQUAL(text.size(), length);

        dvr::UString other;
        set.collectSettings(other, dvr::UString("cam-3"));
        // The second argument replaces "global" as the second word. Position 0 means that the line
        // stands at the very start.
        CHECK_EQUAL(0u, other.getUTF8().find("set camera cam-3 s0 int 123\n"));
        CHECK_EQUAL(5u, set.collectSettings().size());
        // Entry 1 is the "text" setting. Its parameters are the type, the scope, the name and the
        // value kind, so the kind is at index 3.
        CHECK_EQUAL("string", set.collectSettings().at(1).param[3].getUTF8());

        set.setNoSave(true);
        dvr::UString none;
        CHECK_EQUAL(0u, set.collectSettings(none));
        CHECK(set.collectSettings().empty());
    }

    // A plain password is scrambled before it is stored, announced or handed on as a command.
    TEST(PasswordsAreHeldScrambled)
    {
        Services services;
        dvrSettingSet set;
        // This setting has no password flag and is scrambled on account of its name; "user",
        // declared the same way, stays plain. The next two are scrambled because of their flags.
        set.add("password", "Password", "", {DVR_TEXT, DVR_VALUE_STRING});
        set.add("pass", "", "", {DVR_TEXT, DVR_VALUE_STRING}, {4, 0}, DVR_SETTING_PASSWORD);
        set.add("mail", "", "", {DVR_TEXT, DVR_VALUE_STRING}, DVR_SETTING_SECRET);
        set.add("user", "", "", {DVR_TEXT, DVR_VALUE_STRING});
        ChangeRecorder recorder;
        set.addObserver(&recorder, DVR_NOTIFY_SETTING_CHANGE);

        // A text that begins with "}" counts as scrambled already and is stored unchanged, so a
        // value read back can be set again. An empty password stays empty. Otherwise "abc" turns
        // into "}salt" followed by "cba".
        struct Case {
            char const* name;
            char const* given;
            char const* stored;
        } const cases[] = {
            {"password", "abc", "}saltcba"}, {"pass", "hunter2", "}salt2retnuh"}, {"mail", "m", "}saltm"},
            {"password", "}stored", "}stored"}, {"password", "", ""},           {"user", "plain", "plain"},
        };
        for (auto const& c : cases) {
            recorder.clear();
            // Cleared for each case so that exactly one command can be expected at index 0.
            services.clear();
            set.setS(u(c.name), u(c.given));
            CHECK_CASE_EQUAL(c.name, std::string(c.stored), set.getS(u(c.name)).getUTF8());
            for (auto const& received : recorder.received())
                CHECK_CASE_EQUAL(c.name, std::string(c.stored), received.text.getUTF8());
            CHECK_CASE_EQUAL(c.name, 1u, services.commands().size());
            CHECK_CASE_EQUAL(c.name, "set global global " + std::string(c.name) + " string " + c.stored,
                             services.commands().at(0));
        }
        // An integer would arrive as plain decimal text.
        set.setSn("password", "}stored");
        // The integer is refused and the old scrambled text is kept, so no unscrambled digits end
        // up in the setting.
        CHECK_EQUAL(Result::ALREADY_SET, set.setIn("password", 1234));
        CHECK_EQUAL("}stored", set.getS("password").getUTF8());
    }

    TEST(PasswordIsRefusedWhenItCannotBeScrambled)
    {
        objects_fixture::WithoutCore const withoutCore;
        // Passwords cannot be scrambled here (the cipher is missing): the scrambler answers no value.
        dvr::ScopedService<dvr::PasswordScrambler> const cannotScramble(&dvr::PasswordScrambler::standIn());
        dvr::testing::LogCapture log;
        dvrSettingSet set;
        set.add("password", "", "", {DVR_TEXT, DVR_VALUE_STRING});
        // Without a scrambler the plain text is not stored at all. The caller sees only
        // ALREADY_SET; the log entry naming the setting is what tells the reason.
        CHECK_EQUAL(Result::ALREADY_SET, set.setSn("password", "secret"));
        CHECK(set.getS("password").empty());
        CHECK(log.contains("password"));
        // A text in scrambled form needs no scrambler, so it is still accepted here.
        CHECK_EQUAL(Result::SUCCESS, set.setSn("password", "}scrambled"));
    }

    // Observers run after the lock is let go: one that reads and changes the set from inside its
    // notification, and the console that receives the command, must not block.
    TEST(ObserversMayUseTheSetInsideTheirNotification)
    {
        Services services;
        dvrSettingSet set;
        set.add("a", "", "", {DVR_NUMBER, DVR_VALUE_INT});
        set.add("b", "", "", {DVR_NUMBER, DVR_VALUE_INT});
        ChangeRecorder recorder;
        std::vector<int> seen;
        recorder.action = [&](dvrNotifier*, setting_fixture::Received const& received) {
            // Setting "a" to 21 records 21 first. The change of "b" made below then runs this
            // action again, nested, and records 42. It ends there because "b" triggers no further
            // change.
            seen.push_back(set.getI(received.name));
            if (received.name == dvr::UString("a"))
                set.setI("b", set.getI("a") * 2);
            // These two calls change nothing; they are here because they would block if the set
            // still held its lock during the notification.
            set.isVisible(received.name);
            set.collectSettings();
        };
        set.addObserver(&recorder, DVR_NOTIFY_SETTING_CHANGE);
        CHECK_EQUAL(Result::SUCCESS, set.setI("a", 21));
        CHECK_EQUAL(42, set.getI("b"));
        CHECK((seen == std::vector<int>{21, 42}));
        // The inner command is issued before the outer one: notifications come first.
        std::vector<std::string> const commands{"set global global b int 42", "set global global a int 21"};
        CHECK(services.commands() == commands);
    }

    TEST(DestructionIsAnnounced)
    {
        // Lives outside the block so that it is still there to listen when the set is destroyed at
        // the block's end.
        ChangeRecorder recorder;
        {
            dvrSettingSet set;
            set.addObserver(&recorder, DVR_NOTIFY_DESTROYED);
        }
        CHECK(!recorder.received().empty());
        CHECK_EQUAL(DVR_NOTIFY_DESTROYED, recorder.received().at(0).flag);
    }

    // Threads that each add one to a counter with an expected old value retry on UNEXPECTED_VALUE;
    // no increment may be lost, and every value is announced exactly once.
    TEST(ConcurrentSettersLoseNothing)
    {
        Services services;
        dvrSettingSet set;
        set.add("counter", "", "", {DVR_NUMBER, DVR_VALUE_INT});
        set.add("text", "", "", {DVR_TEXT, DVR_VALUE_STRING});
        ChangeRecorder recorder;
        set.addObserver(&recorder, DVR_NOTIFY_SETTING_CHANGE);
        constexpr int kThreads = 4;
        constexpr int kIncrements = 100;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The number t is captured by value because the loop goes on changing it. The set can
            // be captured by reference since all threads are joined before it goes.
            threads.emplace_back([&set, t] {
                for (int i = 0; i < kIncrements; ++i) {
                    while (true) {
                        // If two threads both read 7, one stores 8 and the other gets
                        // UNEXPECTED_VALUE, reads 8 and then stores 9. Without the expected value
                        // both would store 8 and one increment would be lost.
                        int const old = set.getI("counter");
                        if (set.setI("counter", old + 1, old) == Result::SUCCESS)
                            break;
                    }
                    // Writes and reads of another setting run in between, so the counter has to
                    // hold up while other calls use the same set.
                    set.setSn("text", dvr::UString::format("%d-%d", t, i));
                    set.getS("text");
                    set.isVisible("counter");
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        CHECK_EQUAL(kThreads * kIncrements, set.getI("counter"));
        // One place for each value from 0 to 400, so a value is its own index. Place 0 stays
        // unused, since the counter starts at 0 and is never set back to it.
        std::vector<bool> announced(kThreads * kIncrements + 1, false);
        for (auto const& received : recorder.received()) {
            if (received.name == dvr::UString("counter")) {
                // Records are ticked off by value, not compared in order: observers run after the
                // lock is let go, so 8 may be recorded before 7. A value announced twice fails
                // here, a missing one in the loop below.
                CHECK(!announced.at(static_cast<std::size_t>(received.integer)));
                announced.at(static_cast<std::size_t>(received.integer)) = true;
            }
        }
        for (int v = 1; v <= kThreads * kIncrements; ++v)
            CHECK(announced.at(static_cast<std::size_t>(v)));
    }
}
