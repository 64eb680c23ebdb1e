// dvr::LinkServerSettings: the mirror of the global settings of the recorder at the other end of a
// link.
#pragma once

#include <memory>
#include <mutex>

class dvrNotifier;
class dvrObserver;
class dvrSettingSet;

namespace dvr {

// The remote recorder's global settings as it last reported them ("observesettings global"): those
// of this recorder's own global settings that it saves and keeps no secret, declared at the link's
// first login (both recorders share one schema) and empty before. Owned by the link
// (dvrDevice_client), which observes it. The link's client thread declares and writes it; readers on
// any thread. The setting set carries its own lock; the declaration runs once (its once flag).
class LinkServerSettings {
public:
    LinkServerSettings();
    LinkServerSettings(LinkServerSettings const&) = delete;
    LinkServerSettings& operator=(LinkServerSettings const&) = delete;

    dvrSettingSet const& settings() const { return *m_settings; }
    // Whether the notifier is the mirror's setting set.
    bool isNotifier(dvrNotifier const* notifier) const;
    // Fills the mirror from this recorder's own schema, once; from then on the observer hears
    // DVR_NOTIFY_SETTING_CHANGE for every change. Nothing while this recorder has no global settings.
    void declare(dvrObserver* observer);
    // The answers to "observesettings global": records of name, type and value. Only settings the
    // mirror holds are written, with the type they have; a value that is no number, a record of
    // another type and an answer that does not end in NUL change nothing.
    void receive(unsigned char const* data, unsigned length);
    // Whether the mirror holds the setting (before the first login it holds none).
    bool has(char const* name) const;

private:
    std::once_flag m_declared;
    // Never written to the settings file.
    std::shared_ptr<dvrSettingSet> const m_settings;
};

} // namespace dvr
