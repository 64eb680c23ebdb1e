// The base of the text forms of serialisable objects.
#pragma once

#include "tools/serializable_object_model.h"

#include <boost/optional/optional.hpp>

#include <memory>
#include <string>

namespace dvr {

// Writes serialisable objects as text and parses text into a model. Keeps the model of the last
// object written or the last text parsed successfully as its current model, owned by the serializer.
// One thread at a time.
class Serializer {
public:
    Serializer() = default;
    // The copy gets its own deep copy of the other's current model, or none.
    Serializer(Serializer const& other);
    Serializer& operator=(Serializer const&) = delete;
    virtual ~Serializer();

    // The text form of object, from a snapshot of it that becomes the current model.
    std::string serialize(Serializable const& object);
    // Parses the first length bytes of data (up to its first zero byte when length is 0; a zero byte
    // among the length bytes ends the text there). True when the text was read: its model becomes the
    // current model. False otherwise, leaving the current model as it was. Never throws or logs.
    bool parse(char const* data, unsigned int length);
    // The current model, null when there is none; it stays owned by the serializer.
    SerializableObjectModel* getModel() const { return m_model.get(); }

    // The text of object, an element for it under the member name when name is given.
    virtual std::string doSerialize(Serializable const& object, boost::optional<UString> const& name) const = 0;
    // The model of the text, or null when the text cannot be read.
    virtual std::unique_ptr<SerializableObjectModel> doParse(char const* data, unsigned int length) const = 0;

private:
    std::unique_ptr<SerializableObjectModel> m_model;
};

} // namespace dvr
