// dvr::AlarmParser: turns the bytes an alarm-text source receives into text events; the registry of
// parser types and the choice filler that lists them.
#pragma once

#include "objects/setting.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class dvrCore;

namespace dvr {

class TextEvent;

// A parser consumes bytes from the front of a growing receive buffer and returns the events it could
// complete; it keeps its framing state between calls, so a record may arrive in any number of
// pieces. One parser belongs to one reader thread and needs no lock.
class AlarmParser {
public:
    struct RegisteredType {
        UString typeKey;
        UString label; // English; translated when the choices are listed
        std::function<std::unique_ptr<AlarmParser>(dvrCore*)> creator;
    };
    using TypeMap = std::map<UString, RegisteredType>;

    // Registers a parser class under a type key before main runs; removes it again at exit.
    template <typename Parser> class Registrar {
    public:
        Registrar(UString const& typeKey, UString const& label) : m_typeKey(typeKey)
        {
            RegisteredType& entry = parserTypes()[typeKey];
            entry.typeKey = typeKey;
            entry.label = label;
            entry.creator = &doCreate<Parser>;
        }
        ~Registrar() { parserTypes().erase(m_typeKey); }
        Registrar(Registrar const&) = delete;
        Registrar& operator=(Registrar const&) = delete;

    private:
        UString const m_typeKey;
    };

    // The choices of the "parser" setting: "None" (empty value), then every registered type by key.
    class TypeFiller : public OptionFiller {
    public:
        static TypeFiller& getInstance();
        void fill(ChoiceList& list) const override;

    private:
        TypeFiller() = default;
    };

    virtual ~AlarmParser() = default;

    // The events completed by the bytes now in the buffer, in record order. May drop consumed bytes
    // from the buffer's front and change its size.
    virtual std::vector<dvrSharedObject<TextEvent>> parse(dvrDynamicBuffer<unsigned char>& buffer) = 0;
    // The bytes last added made one whole packet (a datagram): what is unfinished goes with it.
    virtual void onPacketEnd(dvrDynamicBuffer<unsigned char>&) {}

    // The registry, made on first use; written before main and at exit only.
    static TypeMap& parserTypes();

    template <typename Parser> static std::unique_ptr<AlarmParser> doCreate(dvrCore* core)
    {
        return std::make_unique<Parser>(core);
    }
};

} // namespace dvr
