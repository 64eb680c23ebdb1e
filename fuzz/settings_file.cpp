// Fuzzes the start-up read of the settings file: the file's bytes, with or without a checksum
// companion (right or damaged) and a daily backup, go through the same check, recovery and line
// cutting as at start-up. Lines read must be written back by the settings writer and read again to
// the same commands.
#include "core/settings_file.h"
#include "core/settings_file_reader.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "text/checksum_file.h"
#include "text/ustring.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One folder for the whole run, in memory where possible so that the writer's syncs cost little.
std::string const& folder()
{
    static std::string const path = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz-settings-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        return pattern;
    }();
    return path;
}

void writeFile(std::string const& path, std::string const& bytes)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Owner-only, as the recorder writes them: a file others may write is refused before it is read.
    ::chmod(path.c_str(), 0600);
}

void clearFolder()
{
    for (char const* name : {"dvr.conf", ".dvr.conf.SHA1SUM", "dvr.conf.tmp", "dvr.03.conf", ".dvr.03.conf.SHA1SUM",
                             "dvr-corruption-suspected.conf", ".dvr-corruption-suspected.conf.SHA1SUM"})
        std::remove((folder() + "/" + name).c_str());
}

bool sameLines(SettingsFileLines const& a, SettingsFileLines const& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dvrCommand const x = a.command(i);
        dvrCommand const y = b.command(i);
        if (a.text(i) != b.text(i) || x.command != y.command || x.params != y.params)
            return false;
        for (std::uint32_t p = 0; p < dvrCommand::maxParams; ++p)
            if (x.param[p] != y.param[p])
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    bool const withCompanion = input.ConsumeBool();
    bool const rightCompanion = input.ConsumeBool();
    bool const withBackup = input.ConsumeBool();
    std::string const companion = input.ConsumeRandomLengthString(64);
    std::string const backup = withBackup ? input.ConsumeRandomLengthString(256) : std::string();
    std::string const bytes = input.ConsumeRemainingBytesAsString();

    clearFolder();
    dvr::UString const dir = dvr::UString::fromUTF8(folder());
    dvr::UString const file = dvr::UString::fromUTF8(folder() + "/dvr.conf");
    writeFile(folder() + "/dvr.conf", bytes);
    if (withCompanion) {
        if (rightCompanion)
            FUZZ_CHECK(dvr::writeSHA1sumFileForContent(file, bytes));
        else
            writeFile(folder() + "/.dvr.conf.SHA1SUM", companion);
    }
    if (withBackup)
        writeFile(folder() + "/dvr.03.conf", backup);

    SettingsFileLines lines;
    SettingsFileCheck check = SettingsFileCheck::NoBackup;
    readSettingsFile(dir, lines, &check);
    if (!withCompanion || rightCompanion)
        FUZZ_CHECK(check == SettingsFileCheck::Intact);

    SettingsFileLines parsed;
    parseSettingsFile(check == SettingsFileCheck::ReplacedByBackup ? backup : bytes, parsed);
    FUZZ_CHECK(sameLines(lines, parsed));

    // Written back as the writer writes the settings: the lines read again to the same commands.
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines.text(i).getUTF8() + "\n";
    clearFolder();
    if (!dvr::writeSettingsFile(file, dvr::UString::fromUTF8(text), false))
        return 0;
    SettingsFileLines again;
    readSettingsFile(dir, again, &check);
    FUZZ_CHECK(check == SettingsFileCheck::Intact);
    // A line whose bytes the locale could not read is the empty text, which writes as no line; a
    // line that began with a byte-order mark and "#" is a text beginning with "#", which writes as a
    // comment. A text that still begins with a mark (the line had two) loses it when it is made again,
    // from the written text or from the line read back, so such files are not compared.
    SettingsFileLines expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string const line = lines.text(i).getUTF8();
        if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            return 0;
        if (!line.empty() && line[0] != '#')
            expected.append(line);
    }
    FUZZ_CHECK(sameLines(again, expected));
    return 0;
}
