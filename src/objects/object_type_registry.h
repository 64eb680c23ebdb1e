// The object type registry: objects of the kinds that have no registry of their own (analytics
// objects, speakers, dewarpers, internal buttons and counters) made by type key and id.
#pragma once

#include "objects/object.h"

namespace dvr {

// What the registry keeps per type key.
struct ObjectTypeParams {
    dvrObject::Creator creator = nullptr;
};

} // namespace dvr

// The static registration of one kind: one instance at namespace scope in the kind's own source
// unit, constructed with the type key before main, e.g.
//     dvrObject::Registrar<dvrCounter> const counterRegistrar(dvr::US("internalcounter"));
// T needs a default constructor, and its getType should answer the same key so that an object
// written back to the settings file comes back as the same kind.
template <typename T> class dvrObject::Registrar {
public:
    explicit Registrar(dvr::UString const& key) { dvrObject::registerType(key, &Registrar::create); }

    // A new T that carries the id (parseId): a UUID text becomes its UUID, any other id its legacy
    // name beside a new UUID. The caller owns it.
    static dvrObject* create(dvr::UString const& id)
    {
        T* const object = new T();
        object->parseId(id);
        // Built now: later labels need not ask it for its type again.
        static_cast<dvrObject*>(object)->rememberType();
        return object;
    }
};
