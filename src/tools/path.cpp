// The path table and its lookups.
#include "tools/path.h"

#include "tools/installation_layout.h"

#include <wx/debug.h>
#include <wx/log.h>

#include <array>
#include <cstdio>
#include <optional>

namespace {

using dvr::Installation;
using dvr::UString;

// What a slot of a template takes, for the checked form.
enum class Slot { Name, Path };

// One row per path id. The id is the number behind dvrPath or dvrPathWithParams, which share one
// number range, so a single table serves both. The pattern is expanded by expandPathTable; the
// slot kinds are read only by tryGetPathWithParams.
struct Row {
    std::int32_t id;
    char const* pattern;
    // The kinds of the slots in order; unused entries are never read.
    std::array<Slot, 3> slots = {Slot::Name, Slot::Name, Slot::Name};
};

// The whole table, fixed: stored settings and installed files are found by these names. Templates: a leading "~" is the home folder, "&" the user configuration folder,
// "#" the resources folder; "$" anywhere is the product name and "!" the product name in lower case;
// "%s" is a slot. The resource file row (144) is here for its slot kinds only: it is resolved apart.
constexpr Row kTable[] = {
    {101, "&"},
    {102, "&/dvr.conf"},
    {103, "/usr/lib/!/plugins"},
    {104, "&/Plugins"},
    {105, "~/$/Gallery"},
    {106, "&/Layouts"},
    {107, "&/Layouts/tabs"},
    {108, "&/Layouts/trash"},
    {109, "#/../languages"},
    {110, "~/$"},
    {111, "~/$/!.log"},
    {112, "&/__poll"},
    {113, "#/alvarin"},
    {114, "&/Bookmarks"},
    {115, "&/Cache"},
    {116, "&/Images"},
    {117, "#/autoplay"},
    {118, "&/fonts"},
    {119, "#/Installer"},
    {121, "&/%s"},
    {122, "&/Cache/%s"},
    {123, "/var/lib/!/capture/%s"},
    {124, "/var/lib/!/capture/%s/vlx%s.tt"},
    {125, "/var/lib/!/capture/%s"},
    {126, "/var/lib/!/capture/%s/index.db"},
    {127, "&/Layouts/%s"},
    {128, "&/Layouts/tabs/%s"},
    {129, "&/Layouts/trash/%s"},
    {130, "%s/index.db", {Slot::Path}},
    {131, "%s/%s", {Slot::Path, Slot::Name}},
    {132, "%s/%s/vlx%s.tt", {Slot::Path, Slot::Name, Slot::Name}},
    {133, "#/images/%s"},
    {134, "#/icons/%s"},
    {135, "#/buttons/%s"},
    {136, "#/html/%s"},
    {137, "#/xsl/%s"},
    {138, "#/help/%s"},
    {139, "%s.tmp", {Slot::Path}},
    {140, "#/fonts/%s"},
    {141, "~/$/!.%s.log"},
    {142, "#/shaders/%s"},
    {143, "#/styles/%s"},
    {144, "#/%s"},
    {145, "#/alvarin/default/%s"},
};
constexpr std::int32_t kResourceFile = 144;

// Searches the fixed rows, not the expanded table, so it needs no installation. Null for an id
// without a row.
Row const* findRow(std::int32_t id)
{
    for (Row const& row : kTable)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Cuts the pattern at each "%s", so n slots give n + 1 pieces, some perhaps empty: "%s/%s" becomes
// "", "/", "". There is at least one piece even for an empty pattern, which lets callers use
// front() and take size() - 1 as the number of slots.
std::vector<std::string> splitAtSlots(std::string const& pattern)
{
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            pieces.emplace_back();
            ++i;
        } else {
            pieces.back() += pattern[i];
        }
    }
    return pieces;
}

// The text with every byte what replaced by with.
std::string replaceEach(std::string const& text, char what, std::string const& with)
{
    // Built as a separate text, so bytes that come in through the replacement are not searched
    // again in this pass.
    std::string out;
    for (char c : text) {
        if (c == what)
            out += with;
        else
            out += c;
    }
    return out;
}

// The expanded template of id; none, with a debug message, for an id the table does not hold.
std::optional<Installation::Template> doGetPath(Installation const& installation, std::int32_t id)
{
    if (id == kResourceFile) {
        // Resolved apart from the table, so that locating the brand file never asks for the product name.
        return Installation::Template{{installation.resourcesDirectory().getUTF8() + "/", ""}};
    }
    auto const& table = installation.pathTable();
    auto const entry = table.find(id);
    if (entry == table.end()) {
        wxLogDebug("dvrPath %d not defined!", static_cast<int>(id));
        return std::nullopt;
    }
    return entry->second;
}

bool fitsSlot(UString const& value, Slot slot)
{
    // The tests for both kinds come first. An empty name would turn "&/Layouts/%s" into the folder
    // itself, and a zero byte would end the path early for system calls that take C strings.
    std::string const& bytes = value.getUTF8();
    if (bytes.empty() || bytes.find('\0') != std::string::npos)
        return false;
    if (slot == Slot::Path)
        return true;
    // A "/" anywhere is refused, which covers "../x"; only the bare "." and ".." need a test of
    // their own. A name such as "..a" passes.
    return bytes != "." && bytes != ".." && bytes.find('/') == std::string::npos;
}

// Joins pieces and values in turn. For PageFileUnderRoot with "/r", "A" and "0007" the pieces "",
// "/", "/vlx", ".tt" give "/r/A/vlx0007.tt". values must hold at least used texts and may be null
// when used is 0.
UString fill(Installation const& installation, Installation::Template const& path, unsigned used,
             UString const* values)
{
    std::string out = path.pieces.front();
    // Stops at the last slot or the last value, whichever comes first, so surplus values are
    // ignored and missing ones cut the path short.
    for (std::size_t slot = 0; slot + 1 < path.pieces.size() && slot < used; ++slot) {
        out += values[slot].getUTF8();
        out += path.pieces[slot + 1];
    }
    return installation.redirectToProjectDir(UString::fromUTF8(out));
}

} // namespace

namespace dvr {

// Builds the table that doGetPath looks ids up in. Each pattern is split at its slots before names
// and folders are put in, so a "%s" inside a home folder or product name stays plain text and
// never becomes a slot.
std::map<std::int32_t, Installation::Template> expandPathTable(Installation const& installation)
{
    UString const& product = installation.brandText("productname");
    std::string const name = product.getUTF8();
    std::string const lowerName = product.lower().getUTF8();
    std::string const home = installation.homeDirectory().getUTF8();
    std::string const config = installation.userConfigDirectory().getUTF8();
    std::string const resources = installation.resourcesDirectory().getUTF8();
    InstallationLayout const& layout = installation.layout();
    // Holds the same lower-case name that replaces "!" in the rows, so it can be compared with
    // their expanded first pieces.
    std::string const defaultCaptureRoot = "/var/lib/" + lowerName + "/capture";

    std::map<std::int32_t, Installation::Template> table;
    for (Row const& row : kTable) {
        // doGetPath answers this id itself, before it asks for the table.
        if (row.id == kResourceFile)
            continue;
        Installation::Template expanded;
        for (std::string const& piece : splitAtSlots(row.pattern))
            expanded.pieces.push_back(replaceEach(replaceEach(piece, '$', name), '!', lowerName));
        // Only the start of the first piece is resolved, by one branch at most. A pattern that
        // begins with a slot has an empty first piece and stays as it is. The capture root must be
        // tested before the general "/var/lib/" branch, which would match the same rows. Replacing
        // 8 characters leaves the slash after "/usr/lib" or "/var/lib" in place.
        std::string& first = expanded.pieces.front();
        if (first.starts_with('~'))
            first.replace(0, 1, home);
        else if (first.starts_with('&'))
            first.replace(0, 1, config);
        else if (first.starts_with('#'))
            first.replace(0, 1, resources);
        else if (!layout.captureRoot.empty() &&
                 (first == defaultCaptureRoot || first.starts_with(defaultCaptureRoot + "/")))
            first.replace(0, defaultCaptureRoot.size(), layout.captureRoot.getUTF8());
        else if (first.starts_with("/usr/lib/"))
            first.replace(0, 8, layout.libraryRoot.getUTF8());
        else if (first.starts_with("/var/lib/"))
            first.replace(0, 8, layout.stateRoot.getUTF8());
        table.emplace(row.id, std::move(expanded));
    }
    return table;
}

} // namespace dvr

// These templates have no slots, so fill returns the single piece after the project redirection
// and never reads the null values.
UString getPath(dvrPath id)
{
    Installation const& installation = Installation::current();
    std::optional<Installation::Template> const path = doGetPath(installation, static_cast<std::int32_t>(id));
    if (!path)
        return {};
    return fill(installation, *path, 0, nullptr);
}

UString getPathWithParams(dvrPathWithParams id, unsigned n, UString const& a, UString const& b, UString const& c)
{
    Installation const& installation = Installation::current();
    std::optional<Installation::Template> const path = doGetPath(installation, static_cast<std::int32_t>(id));
    if (!path)
        return {};
    // formatNargs: the values in use, and the check that they fill every slot.
    std::size_t const slots = path->pieces.size() - 1;
    wxASSERT_MSG(n >= slots, "Too few parameters!");
    UString const values[] = {a, b, c};
    // Any n other than 1 or 2 becomes 3, the size of values, so fill cannot read past the array
    // even for a larger n.
    unsigned const used = n == 1 ? 1 : n == 2 ? 2 : 3;
    return fill(installation, *path, used, values);
}

boost::optional<UString> tryGetPathWithParams(dvrPathWithParams id, unsigned n, UString const& a, UString const& b,
                                              UString const& c)
{
    // Looked up first, so an unknown id returns here before doGetPath could log its debug message.
    Row const* row = findRow(static_cast<std::int32_t>(id));
    if (row == nullptr)
        return boost::none;
    Installation const& installation = Installation::current();
    std::optional<Installation::Template> const path = doGetPath(installation, row->id);
    if (!path)
        return boost::none;
    std::size_t const slots = path->pieces.size() - 1;
    UString const values[] = {a, b, c};
    // Must come before the loop: an exact match means that each slot has a value the caller really
    // gave, and no given value is dropped unnoticed.
    if (n != slots)
        return boost::none;
    // Value and kind share the slot's index. For FileInFolder, "/a/b" fits slot 0, a path, but is
    // refused in slot 1, a name.
    for (std::size_t slot = 0; slot < slots; ++slot)
        if (!fitsSlot(values[slot], row->slots[slot]))
            return boost::none;
    return fill(installation, *path, n, values);
}

UString getCaptureFilePath(char letter, unsigned page, UString const& root)
{
    // Room for the ten digits of the largest 32-bit number and the closing zero. Page 7 becomes
    // "0007", page 12345 stays "12345".
    char number[16];
    std::snprintf(number, sizeof number, "%04u", page);
    UString const letterText = UString::fromUTF8(std::string(1, letter));
    UString const numberText = UString::fromUTF8(number);
    // The empty root needs its own template: put into PageFileUnderRoot it would give a path from
    // the file system's top, such as "/A/vlx0007.tt".
    if (root.empty())
        return getPathWithParams(dvrPathWithParams::DefaultSpacePageFile, 2, letterText, numberText, {});
    return getPathWithParams(dvrPathWithParams::PageFileUnderRoot, 3, root, letterText, numberText);
}

// Asks the installation afresh, while paths from getPath keep the folder that was in force when
// the table was expanded. The two can differ if the environment changes in between.
UString userConfigDirectory()
{
    return Installation::current().userConfigDirectory();
}

// Like the configuration folder, this can differ from the home folder already fixed in the table's
// "~" rows.
UString homeDirectory()
{
    return Installation::current().homeDirectory();
}

UString exeDirectory()
{
    return Installation::current().exeDirectory();
}

// doGetPath uses this same folder directly for ResourceFile; the other "#" rows take it once, when
// the table is expanded.
UString resourcesDirectory()
{
    return Installation::current().resourcesDirectory();
}
