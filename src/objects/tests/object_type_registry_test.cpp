// Tests of the object type registry: creation by type key and id, repeated registrations.
#include "objects/object_type_registry.h"

#include "object_fixture.h"
#include "setting_fixture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>

using object_fixture::Sample;
using object_fixture::uuidText;
using setting_fixture::u;

namespace {

// A kind of its own, so that a dynamic_cast can show that the registered factory built the object
// rather than one that makes a bare Sample.
class Registered : public Sample {
public:
    Registered() : Sample(dvr::US("registered")) {}
};

// Registered from a static initialiser, as every kind made by key is.
dvrObject::Registrar<Registered> const registeredKind(dvr::US("registered"));

// Watches an object for DVR_NOTIFY_DESTROYED and asks it for its label then.
class LabelOnDestruction : public dvrObserver {
public:
    explicit LabelOnDestruction(dvrObject& object) : m_object(&object)
    {
        object.addObserver(this, DVR_NOTIFY_DESTROYED);
    }
    // Detaches before the members go, while receiveNotify still reaches this class: once this
    // destructor ends, a late notification could no longer be dispatched to the override.
    ~LabelOnDestruction() override { detachNotifiers(); }

    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override
    {
        // The label stays empty unless the notification arrives, so a missing announcement shows
        // up as a failed comparison in the test.
        if (flag == DVR_NOTIFY_DESTROYED)
            label = m_object->getLabel().getUTF8();
    }

    std::string label;

private:
    // A plain pointer that keeps nothing alive: holding a share of the object would stop the
    // destruction being watched for.
    dvrObject* m_object = nullptr;
};

} // namespace

SUITE(ObjectTypeRegistry)
{
    TEST(CreateByKeyAndId)
    {
        struct Case {
            char const* key;
            char const* id;
            bool made;
            bool hasLegacyName;
        };
        // Keys must match exactly: a capital letter, a trailing space or an empty key yields no
        // object. An id that is no UUID, such as "Ovikello", is still accepted and kept as a
        // legacy name.
        Case const cases[] = {
            {"registered", "01234567-89ab-cdef-0123-456789abcdef", true, false},
            {"registered", "Ovikello", true, true},
            {"Registered", "01234567-89ab-cdef-0123-456789abcdef", false, false},
            {"registered ", "x", false, false},
            {"", "01234567-89ab-cdef-0123-456789abcdef", false, false},
            {"tripwire-unknown", "x", false, false},
        };
        setting_fixture::Services services;
        for (Case const& c : cases) {
            std::string const caseName = std::string(c.key) + " / " + c.id;
            std::unique_ptr<dvrObject> const object(dvrObject::create(u(c.key), u(c.id)));
            CHECK_CASE_EQUAL(caseName, c.made, object != nullptr);
            // A refused key gives null, and the checks below dereference the object.
            if (!object)
                continue;
            CHECK_CASE(caseName, dynamic_cast<Registered*>(object.get()) != nullptr);
            CHECK_CASE_EQUAL(caseName, std::string("registered"), object->getType().getUTF8());
            CHECK_CASE(caseName, object->hasUUID());
            CHECK_CASE_EQUAL(caseName, c.hasLegacyName, object->hasLegacyName());
            // The object answers to the id it was created with in both forms, although getName
            // returns that id only when it is a UUID.
            CHECK_CASE(caseName, object->nameMatches(u(c.id)));
            if (!c.hasLegacyName)
                CHECK_CASE_EQUAL(caseName, uuidText, object->getName());
            else
                CHECK_CASE(caseName, object->getName() != u(c.id));
        }
    }

    TEST(LaterRegistrationWins)
    {
        // Nothing here takes a registration back, so the key is one that no other test in this
        // file uses.
        dvrObject::registerType(dvr::US("twice"),
                                [](dvr::UString const&) -> dvrObject* { return new Sample(dvr::US("first")); });
        dvrObject::registerType(dvr::US("twice"),
                                [](dvr::UString const&) -> dvrObject* { return new Sample(dvr::US("second")); });
        std::unique_ptr<dvrObject> const object(dvrObject::create(dvr::US("twice"), uuidText));
        CHECK(object != nullptr);
        if (object)
            CHECK_EQUAL(dvr::US("second"), object->getType());
    }

    TEST(CreatedObjectKnowsItsTypeWhileItIsDestroyed)
    {
        setting_fixture::Services services;
        dvrSharedObject<dvrObject> object(dvrObject::create(dvr::US("registered"), uuidText));
        CHECK(object.isValid());
        if (!object)
            return;
        LabelOnDestruction watcher(*object);
        // Assigning an empty handle drops the only reference, so the object is destroyed on this
        // line while the watcher is still alive to hear of it.
        object = dvrSharedObject<dvrObject>();
        CHECK_EQUAL("registered (1)", watcher.label);
    }
}
