// Helpers for the tests of objects: a small object kind that records the "set" lines it receives.
#pragma once

#include "objects/object.h"
#include "objects/setting_set.h"
#include "runtime/shared_object.h"
#include "tools/command.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace object_fixture {

inline dvr::UString const uuidText = dvr::US("01234567-89ab-cdef-0123-456789abcdef");
inline dvr::UString const otherUUIDText = dvr::US("fedcba98-7654-3210-fedc-ba9876543210");
inline dvr::UString const nilText = dvr::US("00000000-0000-0000-0000-000000000000");

// An object of type key "sample" (or another key) with a hidden "name", an "identifier", an integer
// "count" and a "password"; it keeps every command that reaches handleCommand, then applies it.
class Sample : public dvrObject {
public:
    explicit Sample(dvr::UString type = dvr::US("sample")) : dvrObject(nullptr), m_type(std::move(type))
    {
        dvrSettingSet& set = *getSettingSet();
        set.setType(dvr::US("sample"));
        set.addHidden(dvr::US("name"), DVR_VALUE_STRING);
        set.add(dvr::US("identifier"), dvr::US("ID"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING},
                DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
        set.add(dvr::US("count"), dvr::US("Count"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT});
        set.add(dvr::US("password"), dvr::US("Password"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING});
    }

    dvr::UString getType() const override { return m_type; }

    void handleCommand(dvrCommand const& command) override
    {
        {
            std::lock_guard guard(m_lock);
            m_commands.push_back(command);
        }
        dvrObject::handleCommand(command);
    }

    std::vector<dvrCommand> commands() const
    {
        std::lock_guard guard(m_lock);
        return m_commands;
    }

    void clearCommands()
    {
        std::lock_guard guard(m_lock);
        m_commands.clear();
    }

    dvr::UString setting(char const* name) const { return getSettingSet()->getS(dvr::UString::fromUTF8(name)); }

    // The parents given to onSetParent, in order (null for an empty handle); not kept alive.
    std::vector<dvrObject const*> parentsSeen;

protected:
    void onSetParent(dvrSharedObject<dvrObject> parent) override { parentsSeen.push_back(parent.operator->()); }

private:
    dvr::UString m_type;
    mutable std::mutex m_lock;
    std::vector<dvrCommand> m_commands;
};

inline dvrSharedObject<Sample> makeSample(dvr::UString type = dvr::US("sample"))
{
    return dvrSharedObject<Sample>(new Sample(std::move(type)));
}

inline dvrSharedObject<dvrObject> asObject(dvrSharedObject<Sample> const& sample)
{
    return sample;
}

} // namespace object_fixture
