// The settings file: the configuration written as a script of console commands.
#include "core/core.h"

#include "core/settings_file.h"
#include "devices/camera.h"
#include "devices/camera_backup.h"
#include "devices/camera_container.h"
#include "devices/device.h"
#include "devices/device_backup.h"
#include "devices/device_client.h"
#include "devices/device_container.h"
#include "objects/setting_set.h"
#include "rules/rule_set.h"
#include "tools/brand.h"
#include "tools/command.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

#include <wx/intl.h>

#include <algorithm>
#include <set>

namespace {

constexpr std::uint16_t s_partEverything = 1;
constexpr std::uint16_t s_partUsers = 2;
constexpr std::uint16_t s_partStorages = 4;

// Appends a translated title made a comment.
void appendComment(std::string& script, char const* text)
{
    dvr::UString comment;
    mustBeComment(comment, dvr::UString::fromWX(wxGetTranslation(wxString::FromUTF8(text))));
    script += comment.getUTF8();
}

// One command line: the verb and each field after a blank, every field safe for a line of its own.
void appendLine(std::string& script, char const* verb, std::initializer_list<dvr::UString> fields)
{
    script += verb;
    for (dvr::UString const& field : fields) {
        script += ' ';
        script += dvr::settingsLineSafe(field).getUTF8();
    }
    script += '\n';
}

// The "set" lines of the settings set, after its legacy object links were resolved.
void appendSettings(std::string& script, dvrCore const& core, dvrSettingSet* settings)
{
    if (settings == nullptr)
        return;
    core.resolveLegacyObjectLinks(settings);
    for (dvrCommand const& record : settings->collectSettings()) {
        script += dvr::settingsLineSafe(record.command).getUTF8();
        for (std::uint32_t p = 0; p < record.params; ++p) {
            script += ' ';
            script += dvr::settingsLineSafe(record.param[p]).getUTF8();
        }
        script += '\n';
    }
}

bool isSavedDevice(dvrDevice const& device)
{
    if (dynamic_cast<dvrDevice_backup const*>(&device) != nullptr)
        return false;
    auto const* const link = dynamic_cast<dvrDevice_client const*>(&device);
    return link == nullptr || !link->adHoc;
}

bool isSavedCamera(dvrCamera const& camera)
{
    return dynamic_cast<dvrDevice const*>(&camera) == nullptr &&
           dynamic_cast<dvrCamera_backup const*>(&camera) == nullptr && camera.getSettings().createdByDevice == 0;
}

} // namespace

bool dvrCore::createSettings(dvr::UString& text, std::optional<SettingsImportDirective> const& import) const
{
    if (!hasRights(dvr::US("c_setup")))
        return false;
    std::uint16_t const parts = import ? import->parts : 0;
    std::string script;

    wxString const product = wxString::Format("%s %s", getProductName().getWX(), dvr::settingsVersionText().getWX());
    wxString const header = wxString::Format(wxGetTranslation("###### Configuration file for %s\n"
                                                              "# Written automatically by the program, please do not\n"
                                                              "# alter unless you really know what you're doing.\n"
                                                              "# In emergencies, contact your nearest support.\n\n"),
                                             product);
    dvr::UString headerComment;
    mustBeComment(headerComment, dvr::UString::fromWX(header));
    script += headerComment.getUTF8();

    appendComment(script, "# Global settings\n");
    appendSettings(script, *this, settings);
    if ((parts & s_partStorages) != 0) {
        script += selectImportedLines(dvr::US("^(set global global recordingspace)"), import->text).getUTF8();
        script += "\n\n";
    }
    script += "\n\n\n";

    appendComment(script, "# Capturing device settings\n");
    if (deviceContainer != nullptr) {
        dvrSharedObject<dvrDeviceContainer::DeviceList const> const devices = deviceContainer->getDevices();
        for (dvrSharedObject<dvrDevice> const& device : *devices) {
            if (!device || !isSavedDevice(*device))
                continue;
            appendLine(script, "adddevice", {device->getType(), device->getName()});
            appendSettings(script, *this, device->getSettingSet());
            script += "\n\n\n\n";
        }
    }

    appendComment(script, "# Camera settings\n");
    if (cameraContainer != nullptr) {
        dvrSharedObject<dvrCameraContainer::CameraList const> const cameras = cameraContainer->getCameras();
        for (dvrSharedObject<dvrCamera> const& camera : *cameras) {
            if (!camera || !isSavedCamera(*camera))
                continue;
            dvrDevice const* const device = camera->getDevice();
            dvrSettingSet* const cameraSettings = camera->getSettingSet();
            int const framerate = cameraSettings == nullptr ? 0 : cameraSettings->getI(dvr::US("framerate"));
            appendLine(script, "addcamera",
                       {device == nullptr ? dvr::UString() : device->getName(),
                        dvr::UString::fromUTF8(std::to_string(camera->getSettings().input)), camera->getName(),
                        dvr::UString::fromUTF8(std::to_string(framerate))});
            appendSettings(script, *this, cameraSettings);
            script += "\n\n\n\n";
        }
    }

    appendComment(script, "# User settings\n");
    if ((parts & s_partUsers) != 0) {
        script += selectImportedLines(dvr::US("^(adduser|set user )"), import->text).getUTF8();
        script += "\n\n";
    } else if (userManager != nullptr) {
        for (dvrSharedObject<dvrUser> const& user : userManager->getUsers()) {
            if (!user)
                continue;
            appendLine(script, "adduser", {user->getName()});
            appendSettings(script, *this, user->getSettingSet());
            script += "\n\n";
        }
    }

    appendComment(script, "# Group settings\n");
    if ((parts & s_partUsers) != 0) {
        script += selectImportedLines(dvr::US("^(addgroup|set group )"), import->text).getUTF8();
        script += "\n\n";
    } else if (groupManager) {
        for (std::shared_ptr<dvrGroup> const& group : groupManager->groups()) {
            if (!group)
                continue;
            appendLine(script, "addgroup", {group->getName()});
            appendSettings(script, *this, group->getSettingSet());
            script += "\n\n";
        }
    }

    appendComment(script, "# Rules\n");
    if (dvrRuleSet const* const rules = g_ruleset)
        script += rules->getCreateString().getUTF8();
    script += "\n\n";

    // The other objects, grouped by type in ascending order of the type names; all "add" lines come
    // before all "addparent" lines, so a parent always exists when its link is replayed.
    dvrSharedObject<ObjectList const> listed = getObjects();
    if (!listed)
        listed = dvrSharedObject<ObjectList const>(new ObjectList);
    std::set<std::string> types;
    for (dvrSharedObject<dvrObject> const& object : *listed)
        if (object)
            types.insert(object->getType().getUTF8());
    auto const isLocal = [](dvrObject const& object) { return object.getDeviceHost() == dvr::US("local"); };
    for (std::string const& type : types) {
        dvr::UString const typeText = dvr::settingsLineSafe(dvr::UString::fromUTF8(type));
        script += "\n# " + typeText.getUTF8() + "\n";
        for (dvrSharedObject<dvrObject> const& object : *listed) {
            if (!object || object->getType().getUTF8() != type || !isLocal(*object))
                continue;
            appendLine(script, "add", {typeText, object->getName()});
            appendSettings(script, *this, object->getSettingSet());
            script += "\n";
        }
        script += "\n";
    }
    for (std::string const& type : types) {
        script += "\n# " + dvr::settingsLineSafe(dvr::UString::fromUTF8(type)).getUTF8() + "\n";
        for (dvrSharedObject<dvrObject> const& object : *listed) {
            if (!object || object->getType().getUTF8() != type || !isLocal(*object))
                continue;
            dvrSharedObject<dvrObject> const parent = object->getParent();
            if (parent)
                appendLine(script, "addparent", {object->getName(), parent->getName()});
        }
        script += "\n";
    }
    script += "\n";

    text += dvr::UString::fromUTF8(std::move(script));
    return true;
}

bool dvrCore::saveSettings(dvr::UString const& file, bool makeBackup,
                           std::optional<SettingsImportDirective> const& import)
{
    dvr::UString text;
    if (!createSettings(text, import))
        return false;
    return writeSettings(file, text, makeBackup);
}

bool dvrCore::writeSettings(dvr::UString const& file, dvr::UString const& text, bool makeBackup)
{
    return dvr::writeSettingsFile(file, text, makeBackup);
}

void dvrCore::queueImportSettings(dvr::UString const& text, std::uint16_t parts)
{
    std::lock_guard lock(pendingImportMutex);
    pendingImport = SettingsImportDirective{text, parts};
}

void dvrCore::saveSettingsAtDestruction()
{
    if (!configFolder)
        return;
    dvr::UString const folder = *configFolder;
    dvr::UString const path = dvr::UString::fromUTF8(folder.getUTF8() + "/dvr.conf");
    std::optional<SettingsImportDirective> import;
    {
        std::lock_guard lock(pendingImportMutex);
        import.swap(pendingImport);
    }
    if (!import) {
        saveSettings(path, true, std::nullopt);
        return;
    }
    if (import->parts == 0 || (import->parts & s_partEverything) != 0)
        writeSettings(path, import->text, false);
    else
        saveSettings(path, false, import);
    saveSettings(dvr::UString::fromUTF8(folder.getUTF8() + "/dvr-preimport.conf"), false, std::nullopt);
}
