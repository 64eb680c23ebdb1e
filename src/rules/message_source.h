// dvr::MessageSource: a source of text messages (a device that receives them), found by its name
// through the process-wide registry of message sources.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"

namespace dvr {

class MessageSource;

// Raised with the source and the text of every message it receives, on the source's thread.
using MessageSignal = Signal<MessageSource*, UString const&>;
using MessageSlot = Slot<MessageSource*, UString const&>;

// The least message source: it enters the registry in its constructor and leaves it in its
// destructor; its owner hands it the messages it receives (receive). The registry is a set under a
// recursive mutex that exists from program start. Any thread.
class MessageSource {
public:
    explicit MessageSource(UString name);
    virtual ~MessageSource();
    MessageSource(MessageSource const&) = delete;
    MessageSource& operator=(MessageSource const&) = delete;

    UString const& getName() const { return m_name; }
    // Raises the source's signal with the text on the calling thread.
    void receive(UString const& text);

    // The signal of the registered source with that name (the first registered), or an empty handle.
    static dvrSharedObject<MessageSignal> getSource(UString const& name);

private:
    UString const m_name;
    dvrSharedObject<MessageSignal> const m_signal;
};

} // namespace dvr
