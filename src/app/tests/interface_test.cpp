// Tests of the daemon interface object and its neighbours: the main-loop tick and the end of the
// notifier, the counter verbs' parameters, the progress display, and the daemon's fixed answers.
#include "app/interface.h"
#include "app/local_audio.h"
#include "app/progress_indicator.h"

#include "app/service_installation.h"
#include "testing/case_check.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class Recorder : public dvrObserver {
public:
    // Detaching here keeps a notifier that outlives the recorder from calling a destroyed
    // observer.
    ~Recorder() override { detachNotifiers(); }
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override { flags.push_back(flag); }
    std::vector<int> flags;
};

// Returns the whole content from the start and leaves the position at the end of the file.
std::string readAll(std::FILE* file)
{
    // C requires a flush or a repositioning when a stream changes from writing to reading. Without
    // it, text still in the buffer could be missed.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    return text;
}

// Each element becomes one parameter of its own, so {"counter=c1 value=5"} gives a single
// parameter with a space in it, and {"value=-3", "counter=c2"} gives two.
dvrCommand counterCommand(std::vector<char const*> const& params)
{
    dvrCommand command("incrementcounter");
    for (char const* param : params)
        command << dvr::UString::fromUTF8(param);
    return command;
}

} // namespace

SUITE(Interface)
{
    TEST(RefreshIsTheTickAndTheEndTellsTheObservers)
    {
        Recorder observer;
        // Created on the heap so that the test chooses the moment of its end, while the observer
        // still exists to record DVR_NOTIFY_DESTROYED.
        auto* inter = new dvrInterface;
        inter->addObserver(&observer, DVR_NOTIFY_REFRESH);
        // Each notification is subscribed to separately; the recorder keeps them in one list, so
        // their order is tested too.
        inter->addObserver(&observer, DVR_NOTIFY_DESTROYED);
        inter->refresh();
        inter->refresh();
        delete inter;
        std::vector<int> const expected = {DVR_NOTIFY_REFRESH, DVR_NOTIFY_REFRESH, DVR_NOTIFY_DESTROYED};
        CHECK(expected == observer.flags);
    }

    TEST(CounterVerbsTakeTheirKeysFromEitherParameter)
    {
        // The keys may share one parameter or be spread over the first two, in either order. In
        // the last case "value=9" is the third parameter, so the value stays 7. With needValue
        // set, a missing value or "abc" refuses the whole command.
        struct Case {
            char const* name;
            std::vector<char const*> params;
            bool needValue;
            char const* counter; // null: refused
            std::optional<int> value;
        } const cases[] = {
            {"keys in one parameter", {"counter=c1 value=5"}, true, "c1", 5},
            {"keys in either order", {"value=-3", "counter=c2"}, true, "c2", -3},
            {"clear needs no value", {"counter=c3"}, false, "c3", std::nullopt},
            {"value missing", {"counter=c4"}, true, nullptr, std::nullopt},
            {"value not a number", {"counter=c5", "value=abc"}, true, nullptr, std::nullopt},
            {"counter missing", {"value=5", "other=1"}, true, nullptr, std::nullopt},
            {"a third parameter is ignored", {"counter=c6", "value=7", "value=9"}, true, "c6", 7},
        };
        for (Case const& c : cases) {
            std::optional<dvr::CounterCommand> const read =
                dvr::readCounterCommand(counterCommand(c.params), c.needValue);
            CHECK_CASE_EQUAL(c.name, c.counter != nullptr, read.has_value());
            // A disagreement is already reported by the check above; this guard keeps the test
            // from reading an empty optional or a null name.
            if (read && c.counter) {
                CHECK_CASE_EQUAL(c.name, std::string(c.counter), read->counter.getUTF8());
                CHECK_CASE(c.name, c.value == read->value);
            }
        }
    }

    TEST(TheProgressDisplayWritesItsPrefixSpinnerAndBar)
    {
        std::FILE* stream = std::tmpfile();
        REQUIRE CHECK(stream != nullptr);
        {
            // The block ends the object's life before the second read, so the output compared
            // there includes what its destruction writes.
            ProgressIndicator_CLI progress("DB", "Database update", stream);
            CHECK_EQUAL("[DB] Database update [", readAll(stream));
            // After reading, the stream must be repositioned before it is written again; going to
            // the end keeps the first prefix in place.
            std::fseek(stream, 0, SEEK_END);
            // The spinner has four signs, so the fifth pulse shows "/" again after "/", "|", "\"
            // and "-". Each pulse starts with a carriage return and rewrites the prefix.
            for (int i = 0; i < 5; ++i)
                progress.Pulse();
            // The four updates together add just two "=" signs, directly after the last spinner
            // sign and without rewriting the prefix.
            progress.Update(0);
            progress.Update(10);
            progress.Update(10);
            progress.Update(20);
        }
        std::string const prefix = "\r[DB] Database update [";
        CHECK_EQUAL("[DB] Database update [" + prefix + "/" + prefix + "|" + prefix + "\\" + prefix + "-" + prefix +
                        "/==]\n",
                    readAll(stream));
        std::fclose(stream);
    }

    TEST(TheDaemonHasNoLocalLoginAudioKeysOrMicrophone)
    {
        // Constructed before the interface and destroyed after it, so the services are there for
        // the interface's whole life.
        dvr::ServiceInstallation const services;
        dvrInterface inter;
        CHECK(!inter.queryLogin("c_setup", false, nullptr));
        CHECK_EQUAL(0, inter.getDisplayCount());
        CHECK_EQUAL(-1, reserveAudioSource());
        CHECK(!getKeyState(0));
        CHECK(!captureSpeakMic(nullptr));
        // A sampling rate is answered even though capturing from the microphone is refused.
        CHECK_EQUAL(8000, getLocalMicSamplingRate());
        // Nothing is switched here that the test can see except the global flag, which records the
        // request.
        toggleInputAudio(true);
        CHECK(inputAudioDelayedToggle == true);
    }
}
