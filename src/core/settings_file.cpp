// The settings file: the configuration written as a script of console commands.
#include "core/core_settings_file.h"

#include "core/core.h"
#include "core/settings_file.h"
#include "devices/camera.h"
#include "devices/camera_backup.h"
#include "devices/camera_container.h"
#include "devices/device.h"
#include "devices/device_backup.h"
#include "devices/device_container.h"
#include "link/device_client.h"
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

using ImportDirective = std::optional<dvrCoreSettingsFile::ImportDirective>;
using KeptGroups = std::vector<dvr::KeptSettingsLines::Group>;
using KeptSection = dvr::KeptSettingsLines::Section;

// The kept lines of the section, unchanged and in their order, each group's followed by the
// separator, for the groups the test picks.
template <typename Test>
void appendKeptLines(std::string& script, KeptGroups const& kept, KeptSection section, char const* separator,
                     Test const& picks)
{
    for (dvr::KeptSettingsLines::Group const& group : kept) {
        if (!picks(group))
            continue;
        bool any = false;
        for (dvr::KeptSettingsLines::Line const& line : group.lines) {
            if (line.section != section)
                continue;
            script += line.text.getUTF8();
            script += '\n';
            any = true;
        }
        if (any)
            script += separator;
    }
}

bool anyGroup(dvr::KeptSettingsLines::Group const&)
{
    return true;
}

// Whether the import takes over or adds to the section of this category.
bool importHas(ImportDirective const& import, std::uint16_t part)
{
    return import && (import->parts & part) != 0;
}

// The import's lines that the pattern matches, then two line feeds.
void appendImportedLines(std::string& script, dvr::UString const& pattern, dvr::UString const& importText)
{
    script += selectImportedLines(pattern, importText).getUTF8();
    script += "\n\n";
}

// The translated header naming the product and its version, made a comment.
void writeHeader(std::string& script)
{
    wxString const product = wxString::Format("%s %s", getProductName().getWX(), dvr::settingsVersionText().getWX());
    wxString const header = wxString::Format(wxGetTranslation("###### Configuration file for %s\n"
                                                              "# Written automatically by the program, please do not\n"
                                                              "# alter unless you really know what you're doing.\n"
                                                              "# In emergencies, contact your nearest support.\n\n"),
                                             product);
    dvr::UString headerComment;
    mustBeComment(headerComment, dvr::UString::fromWX(header));
    script += headerComment.getUTF8();
}

// The global settings; an import of storages adds its recording-space lines after them, so that on
// replay they override the current ones.
void writeGlobalSection(std::string& script, dvrCore const& core, dvrSettingSet* settings,
                        ImportDirective const& import)
{
    appendComment(script, "# Global settings\n");
    appendSettings(script, core, settings);
    if (importHas(import, s_partStorages))
        appendImportedLines(script, dvr::US("^(set global global recordingspace)"), import->text);
    script += "\n\n\n";
}

// One "adddevice" line and the settings of each device in list order, leaving out backup folders
// and links made for one occasion; then the kept devices, whose type this recorder cannot make.
void writeDeviceSection(std::string& script, dvrCore const& core, KeptGroups const& kept)
{
    appendComment(script, "# Capturing device settings\n");
    if (dvrSharedObject<dvrCore::DeviceList const> const devices = core.devices().getDevices()) {
        for (dvrSharedObject<dvrDevice> const& device : *devices) {
            if (!device || !isSavedDevice(*device))
                continue;
            appendLine(script, "adddevice", {device->getType(), device->getName()});
            appendSettings(script, core, device->getSettingSet());
            script += "\n\n\n\n";
        }
    }
    appendKeptLines(script, kept, KeptSection::Devices, "\n\n\n\n", &anyGroup);
}

// One "addcamera" line (device, input, name, frame rate) and the settings of the camera.
void appendCamera(std::string& script, dvrCore const& core, dvrCamera& camera)
{
    dvrDevice const* const device = camera.getDevice();
    dvrSettingSet* const cameraSettings = camera.getSettingSet();
    int const framerate = cameraSettings == nullptr ? 0 : cameraSettings->getI(dvr::US("framerate"));
    appendLine(script, "addcamera",
               {device == nullptr ? dvr::UString() : device->getName(),
                dvr::UString::fromUTF8(std::to_string(camera.getSettings().input)), camera.getName(),
                dvr::UString::fromUTF8(std::to_string(framerate))});
    appendSettings(script, core, cameraSettings);
    script += "\n\n\n\n";
}

// Each camera in list order, leaving out network cameras (saved as devices), backup cameras and
// cameras their device makes itself; then the kept cameras, after every device line, so that their
// devices exist when a later start replays them.
void writeCameraSection(std::string& script, dvrCore const& core, KeptGroups const& kept)
{
    appendComment(script, "# Camera settings\n");
    if (dvrSharedObject<dvrCore::CameraList const> const cameras = core.devices().getCameras())
        for (dvrSharedObject<dvrCamera> const& camera : *cameras)
            if (camera && isSavedCamera(*camera))
                appendCamera(script, core, *camera);
    appendKeptLines(script, kept, KeptSection::Cameras, "\n\n\n\n", &anyGroup);
}

// The user accounts, or in their place the import's account lines when the import takes over users
// and groups.
void writeUserSection(std::string& script, dvrCore const& core, dvrAbstractUserManager const* users,
                      ImportDirective const& import)
{
    appendComment(script, "# User settings\n");
    if (importHas(import, s_partUsers)) {
        appendImportedLines(script, dvr::US("^(adduser|set user )"), import->text);
        return;
    }
    if (users == nullptr)
        return;
    for (dvrSharedObject<dvrUser> const& user : users->getUsers()) {
        if (!user)
            continue;
        appendLine(script, "adduser", {user->getName()});
        appendSettings(script, core, user->getSettingSet());
        script += "\n\n";
    }
}

// The permission groups, or in their place the import's group lines when the import takes over
// users and groups.
void writeGroupSection(std::string& script, dvrCore const& core, dvrGroupManager const* groups,
                       ImportDirective const& import)
{
    appendComment(script, "# Group settings\n");
    if (importHas(import, s_partUsers)) {
        appendImportedLines(script, dvr::US("^(addgroup|set group )"), import->text);
        return;
    }
    if (groups == nullptr)
        return;
    for (std::shared_ptr<dvrGroup> const& group : groups->groups()) {
        if (!group)
            continue;
        appendLine(script, "addgroup", {group->getName()});
        appendSettings(script, core, group->getSettingSet());
        script += "\n\n";
    }
}

// The rule set's own lines, then the rule node lines the replay kept because the set refused them.
// Rules whose conditions cannot be true yet say so as they are stored.
void writeRuleSection(std::string& script, dvrCore const& core)
{
    appendComment(script, "# Rules\n");
    if (dvrRuleSet const* const rules = g_ruleset) {
        rules->reportConditionsNotYetTrue();
        script += rules->getCreateString().getUTF8();
    }
    for (dvr::UString const& line : core.keptSettingsLines().ruleLines())
        script += line.getUTF8() + "\n";
    script += "\n\n";
}

bool isLocalObject(dvrObject const& object)
{
    return object.getDeviceHost() == dvr::US("local");
}

// The type names of the listed objects and the kinds of the kept objects, in ascending order of
// their UTF-8 bytes.
std::set<std::string> objectTypes(dvrCore::ObjectList const& listed, KeptGroups const& kept)
{
    std::set<std::string> types;
    for (dvrSharedObject<dvrObject> const& object : listed)
        if (object)
            types.insert(object->getType().getUTF8());
    for (dvr::KeptSettingsLines::Group const& group : kept)
        if (group.kind == dvr::KeptSettingsLines::Kind::Object)
            types.insert(group.type.getUTF8());
    return types;
}

// Whether a kept parent link of this child is still to be written: the child is kept itself, or it
// is listed and has found no other parent.
bool parentLinkWaits(dvrCore const& core, KeptGroups const& kept, dvr::UString const& child)
{
    for (dvr::KeptSettingsLines::Group const& group : kept)
        if (group.kind == dvr::KeptSettingsLines::Kind::Object && group.name == child)
            return true;
    dvrSharedObject<dvrObject> const listed = core.getObject(child);
    return listed && !listed->getParent();
}

// Per type, under a comment naming it: one "add" line and the settings of each local object of the
// type, in list order, then the kept objects of that kind.
void writeObjectSection(std::string& script, dvrCore const& core, dvrCore::ObjectList const& listed,
                        std::set<std::string> const& types, KeptGroups const& kept)
{
    for (std::string const& type : types) {
        dvr::UString const typeText = dvr::settingsLineSafe(dvr::UString::fromUTF8(type));
        script += "\n# " + typeText.getUTF8() + "\n";
        for (dvrSharedObject<dvrObject> const& object : listed) {
            if (!object || object->getType().getUTF8() != type || !isLocalObject(*object))
                continue;
            appendLine(script, "add", {typeText, object->getName()});
            appendSettings(script, core, object->getSettingSet());
            script += "\n";
        }
        appendKeptLines(script, kept, KeptSection::Objects, "\n", [&](dvr::KeptSettingsLines::Group const& group) {
            return group.kind == dvr::KeptSettingsLines::Kind::Object && group.type.getUTF8() == type;
        });
        script += "\n";
    }
}

// Per type again: one "addparent" line for each local object of the type that has a parent, then
// the kept parent links of children of the type that still wait for their parent.
void writeObjectParentSection(std::string& script, dvrCore const& core, dvrCore::ObjectList const& listed,
                              std::set<std::string> const& types, KeptGroups const& kept)
{
    for (std::string const& type : types) {
        script += "\n# " + dvr::settingsLineSafe(dvr::UString::fromUTF8(type)).getUTF8() + "\n";
        for (dvrSharedObject<dvrObject> const& object : listed) {
            if (!object || object->getType().getUTF8() != type || !isLocalObject(*object))
                continue;
            dvrSharedObject<dvrObject> const parent = object->getParent();
            if (parent)
                appendLine(script, "addparent", {object->getName(), parent->getName()});
        }
        for (dvr::KeptSettingsLines::Group const& group : kept)
            for (dvr::KeptSettingsLines::Line const& line : group.lines)
                if (line.section == KeptSection::ParentLinks && line.title.getUTF8() == type &&
                    parentLinkWaits(core, kept, line.child))
                    script += line.text.getUTF8() + "\n";
        script += "\n";
    }
    script += "\n";
}

} // namespace

bool dvrCoreSettingsFile::create(dvr::UString& text, std::optional<ImportDirective> const& import) const
{
    using ObjectList = dvrCore::ObjectList;
    if (!core.hasRights(dvr::US("c_setup")))
        return false;
    std::string script;
    writeHeader(script);
    writeGlobalSection(script, core, core.getSettings(), import);
    // A device, camera or object the replay could not make is written back as its lines were read.
    KeptGroups const kept = core.keptSettingsLines().groups();
    writeDeviceSection(script, core, kept);
    writeCameraSection(script, core, kept);
    writeUserSection(script, core, core.getUserManager(), import);
    writeGroupSection(script, core, core.getGroupManager().get(), import);
    writeRuleSection(script, core);

    // All "add" lines come before all "addparent" lines, so a parent always exists when its link is
    // replayed.
    dvrSharedObject<ObjectList const> listed = core.getObjects();
    if (!listed)
        listed = dvrSharedObject<ObjectList const>(new ObjectList);
    std::set<std::string> const types = objectTypes(*listed, kept);
    writeObjectSection(script, core, *listed, types, kept);
    writeObjectParentSection(script, core, *listed, types, kept);

    text += dvr::UString::fromUTF8(std::move(script));
    return true;
}

bool dvrCoreSettingsFile::save(dvr::UString const& file, bool makeBackup,
                               std::optional<ImportDirective> const& import) const
{
    dvr::UString text;
    if (!create(text, import))
        return false;
    return write(file, text, makeBackup);
}

bool dvrCoreSettingsFile::write(dvr::UString const& file, dvr::UString const& text, bool makeBackup)
{
    return dvr::writeSettingsFile(file, text, makeBackup);
}

void dvrCoreSettingsFile::queueImport(dvr::UString const& text, std::uint16_t parts)
{
    std::lock_guard lock(importLock);
    pendingImport = ImportDirective{text, parts};
}

void dvrCoreSettingsFile::saveAtDestruction(std::optional<dvr::UString> const& configFolder)
{
    if (!configFolder)
        return;
    dvr::UString const folder = *configFolder;
    dvr::UString const path = dvr::UString::fromUTF8(folder.getUTF8() + "/dvr.conf");
    std::optional<ImportDirective> import;
    {
        std::lock_guard lock(importLock);
        import.swap(pendingImport);
    }
    if (!import) {
        save(path, true, std::nullopt);
        return;
    }
    if (import->parts == 0 || (import->parts & s_partEverything) != 0)
        write(path, import->text, false);
    else
        save(path, false, import);
    save(dvr::UString::fromUTF8(folder.getUTF8() + "/dvr-preimport.conf"), false, std::nullopt);
}

bool dvrCore::createSettings(dvr::UString& text, std::optional<SettingsImportDirective> const& import) const
{
    return configFile.create(text, import);
}

bool dvrCore::saveSettings(dvr::UString const& file, bool makeBackup, std::optional<SettingsImportDirective> const& import)
{
    return configFile.save(file, makeBackup, import);
}

bool dvrCore::writeSettings(dvr::UString const& file, dvr::UString const& text, bool makeBackup)
{
    return dvrCoreSettingsFile::write(file, text, makeBackup);
}
