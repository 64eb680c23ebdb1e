// dvrProperty<T>: a typed value of an entity, under its own lock, that announces its real changes.
#pragma once

#include "objects/entity_processor.h"
#include "objects/property_interface.h"
#include "runtime/mutex.h"

#include <type_traits>

class dvrTime;

namespace dvr::property_text {

// The text forms of property values: numbers in the "C" locale, bool as "1" or "0", a time as its
// total milliseconds, an id as its text form, a text as it is. A parse gives false, leaving value
// untouched, unless the whole text reads as one value of the type: optional leading white space, a
// sign and decimal digits, nothing after them. int and long take the signed 32-bit range; unsigned
// takes "-" and wraps; bool takes only the values 0 and 1; a time takes a signed 64-bit millisecond
// count whose seconds fit in 32 bits; an id is one word; a text is never refused.
UString write(bool value);
UString write(int value);
UString write(long value);
UString write(unsigned int value);
UString write(UString const& value);
UString write(dvrTime const& value);
UString write(dvrEntityId const& value);

bool read(UString const& text, bool& value);
bool read(UString const& text, int& value);
bool read(UString const& text, long& value);
bool read(UString const& text, unsigned int& value);
bool read(UString const& text, UString& value);
bool read(UString const& text, dvrTime& value);
bool read(UString const& text, dvrEntityId& value);

} // namespace dvr::property_text

// A named value of an entity: a data member of the entity's class, built with its initial value
// (without notification) and destroyed with it. Instances: bool, int, long, unsigned int,
// dvr::UString, dvrTime and dvrEntityId.
//
// Any thread may read or change it. The lock is taken for reading by getValue and serialize and for
// writing by setValue and deserialize, and never held while notifying, so observers may read or
// change the property again from inside a notification. A change to a different value raises
// DVR_NOTIFY_PROPERTY_UPDATED with the property as data, once per change, on the changing thread;
// setting the value it holds raises nothing. A property has no read-only state of its own; the
// owning entity's permissions decide whether a user or a peer may change it (see
// dvrEntity::findChangeableProperty).
template <typename T> class dvrProperty : public dvrPropertyInterface {
public:
    dvrProperty(dvrEntity* owner, dvr::UString const& name, T const& initial)
        : dvrPropertyInterface(owner, name), m_value(initial)
    {
    }

    // Raises DVR_NOTIFY_DESTROYED while the value still exists, then detaches the observers.
    ~dvrProperty() override
    {
        notify(DVR_NOTIFY_DESTROYED);
        detachObservers();
    }

    // A copy of the value.
    T getValue() const
    {
        dvrReadOnlyMutexLocker lock(m_lock);
        return m_value;
    }

    // Stores value; a real change raises DVR_NOTIFY_PROPERTY_UPDATED after the lock is released.
    void setValue(T const& value)
    {
        {
            dvrMutexLocker lock(m_lock);
            if (m_value == value)
                return;
            m_value = value;
        }
        notify(DVR_NOTIFY_PROPERTY_UPDATED, this);
    }

    dvr::UString serialize() const override
    {
        dvrReadOnlyMutexLocker lock(m_lock);
        return dvr::property_text::write(m_value);
    }

    // Reads text before taking the lock; a refused text changes and raises nothing.
    void deserialize(dvr::UString const& text) override
    {
        T value{};
        if (dvr::property_text::read(text, value))
            setValue(value);
    }

    // A property is a leaf: it processes itself, whatever its permissions.
    void for_each(dvrEntityProcessor& processor) const override { processor.process(*this); }

private:
    mutable dvrMutex m_lock{false};
    T m_value;
};
