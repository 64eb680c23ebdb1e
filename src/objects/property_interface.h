// dvrPropertyInterface: the untyped side of an entity property, its value as text.
#pragma once

#include "objects/entity_member.h"

// What the tree-wide paths (entity rows, the "setproperty" verb, remote links, the entity file) use
// of a property without knowing its type: the value as plain text. Code that meets a node tells a
// property from other nodes by this base. Escaping the text for rows and files is the caller's
// business.
class dvrPropertyInterface : public dvrEntityMember {
public:
    using dvrEntityMember::dvrEntityMember;

    // Sets the value from its text form; a text that does not read completely changes nothing and
    // raises nothing. Only a real change raises DVR_NOTIFY_PROPERTY_UPDATED.
    virtual void deserialize(dvr::UString const& text) = 0;

    // The text form of the value.
    virtual dvr::UString serialize() const = 0;
};
