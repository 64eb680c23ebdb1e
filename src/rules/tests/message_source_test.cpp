// Tests of the registry of message sources: finding a source by its owner's name and listing them.
#include "objects/tests/core_services_fake.h"
#include "objects/tests/object_fixture.h"
#include "rules/message_source.h"

#include <UnitTest++/UnitTest++.h>

#include <memory>
#include <string>
#include <vector>

using dvr::UString;

namespace {

// Records what a connected signal delivers: the source pointer of the latest call and the texts in
// order of arrival. The test connects it to the handle that getSource returns, lets the source
// receive a text and then compares both fields.
class Messages : public dvr::MessageSlot {
public:
    void receiveSignal(dvr::MessageSource const* from, UString const& text) override
    {
        source = from;
        texts.push_back(text.getUTF8());
    }
    dvr::MessageSource const* source = nullptr;
    std::vector<std::string> texts;
};

// A source is looked up by the legacy name but listed under the "name" setting, so both are given
// here: "A" with "Front desk" is listed as "Front desk=A".
std::unique_ptr<object_fixture::Sample> device(char const* name, char const* label)
{
    auto made = std::make_unique<object_fixture::Sample>();
    made->setLegacyName(UString::fromUTF8(name));
    made->getSettingSet()->setSn(dvr::US("name"), UString::fromUTF8(label));
    return made;
}

// The list starts with an entry of its own, so "kept=kept" at the front of a result shows that
// fill appends and does not clear.
std::vector<std::string> listed()
{
    dvr::ChoiceList list{{dvr::US("kept"), dvr::US("kept")}};
    dvr::MessageSource::OptionFiller().fill(list);
    std::vector<std::string> entries;
    for (auto const& [label, name] : list)
        entries.push_back(label.getUTF8() + "=" + name.getUTF8());
    return entries;
}

} // namespace

SUITE(MessageSources)
{
    TEST(SourcesAreFoundByTheirOwnersNameAndListed)
    {
        dvr::Installed<dvr::CoreServices, objects_fixture::CoreServicesFake> const core;
        CHECK(!dvr::MessageSource::getSource(dvr::US("A")));
        CHECK(listed() == std::vector<std::string>{"kept=kept"});

        auto owner = device("A", "Front desk");
        auto source = std::make_unique<dvr::MessageSource>(*owner);
        CHECK(&source->getOwner() == owner.get());
        // The lookup is case-sensitive: "a" misses the owner named "A".
        CHECK(!dvr::MessageSource::getSource(dvr::US("a")));
        dvrSharedObject<dvr::MessageSignal> const found = dvr::MessageSource::getSource(dvr::US("A"));
        REQUIRE CHECK(bool(found));
        Messages messages;
        found->connect(messages);
        source->receive(dvr::US("open"));
        CHECK(messages.source == source.get());
        CHECK(messages.texts == std::vector<std::string>{"open"});
        CHECK(listed() == (std::vector<std::string>{"kept=kept", "Front desk=A"}));

        auto secondOwner = device("B", "Back door");
        dvr::MessageSource const second(*secondOwner);
        std::vector<std::string> const both = listed();
        CHECK_EQUAL(3u, both.size());

        // The handle keeps the signal, and its connection, alive after the source went.
        source.reset();
        CHECK(!dvr::MessageSource::getSource(dvr::US("A")));
        CHECK(listed() == (std::vector<std::string>{"kept=kept", "Back door=B"}));
        // Signalled by hand with a null source: the second text can arrive only through the
        // connection made before the source was destroyed.
        found->signal(nullptr, dvr::US("kept alive"));
        CHECK_EQUAL(2u, messages.texts.size());
        // messages is declared after found and so is destroyed first; disconnecting here ends the
        // connection while both still exist.
        found->disconnect(messages, dvr::WaitMode::Wait);
    }
}
