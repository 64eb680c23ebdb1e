// The type-free copy of a serialisable object: type names, values and member names only.
#pragma once

#include "tools/serializable.h"

#include <boost/optional/optional.hpp>

namespace dvr {

// What a serializer writes from and parses into; Serializable::copyValues moves its values into a
// real object. A model owns the models of its members. One thread at a time.
class SerializableObjectModel : public Serializable {
public:
    // A model of that type with no members, carrying value when one is given.
    SerializableObjectModel(UString const& typeName, boost::optional<UString> const& value);
    // A deep snapshot of object: its type name, value text and has-value flag, then a snapshot of
    // each member under the same name. Later changes to object do not show in it.
    explicit SerializableObjectModel(Serializable const& object);

    UString getTypeName() const override { return m_typeName; }
    UString getValueString() const override { return m_value; }
    bool hasValue() const override { return m_hasValue; }
    // Assigns the value text to out and tells whether the model carries a value.
    bool getValueString(UString& out) const;

    // Registers member under name, owned by this model; one registered before under the name is
    // replaced but stays owned until the model ends.
    void addMember(UString const& name, std::unique_ptr<SerializableObjectModel> member);

private:
    UString m_typeName;
    UString m_value;
    bool m_hasValue = false;
};

} // namespace dvr
