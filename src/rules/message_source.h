// dvr::MessageSource: a source of text messages (a device that receives them), found by its owner's
// name through the process-wide registry of message sources.
#pragma once

#include "objects/setting.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"

class dvrObject;

namespace dvr {

class MessageSource;

// Raised with the source and the text of every message it receives, on the owner's thread.
using MessageSignal = Signal<MessageSource const*, UString const&>;
using MessageSlot = Slot<MessageSource const*, UString const&>;

// The message source of one device (the HTTP server device's "/custommessage", an intercom): named
// after its owner (dvrObject::getName, read each time), it enters the registry in its constructor
// and leaves it in its destructor; the owner hands it the messages it receives (receive). Its signal
// is held through a shared handle, so a finder may keep it a moment longer than the source. The
// registry is a set ordered by address under a recursive mutex that exists from program start. Any
// thread.
class MessageSource {
public:
    explicit MessageSource(dvrObject& owner);
    ~MessageSource();
    MessageSource(MessageSource const&) = delete;
    MessageSource& operator=(MessageSource const&) = delete;

    dvrObject& getOwner() const { return m_owner; }
    // Raises the source's signal with the text on the calling thread.
    void receive(UString const& text) const;

    // The signal of the first registered source (by address) whose owner has that name, byte for
    // byte; an empty handle when there is none.
    static dvrSharedObject<MessageSignal> getSource(UString const& name);

    // The choices of the rule editor's "Select message source": each source's owner label and name,
    // in registry order, after the entries the list holds.
    class OptionFiller final : public dvr::OptionFiller {
    public:
        void fill(ChoiceList& list) const override;
    };

private:
    dvrObject& m_owner;
    dvrSharedObject<MessageSignal> const m_signal;
};

} // namespace dvr
