// Tests of the installation settings file: its lines, good and bad, the checks of the file itself
// (missing, modes, kind, size), and its keys put in force for stored passwords.
#include "app/installation_file.h"

#include "home_installation.h"
#include "resources/resource_signing_key.h"
#include "testing/case_check.h"
#include "tools/path.h"
#include "users/installation_settings.h"
#include "users/passwords.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using dvr::InstallationFile;
using dvr::InstallationSettings;
using dvr::UString;

namespace {

std::string const lowerKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Puts the built-in keys back however a test ends.
struct DefaultKeys {
    DefaultKeys() { restore(); }
    ~DefaultKeys() { restore(); }
    static void restore()
    {
        InstallationSettings::instance().restoreDefaults();
        resources::SigningKey::instance().restoreDefault();
    }
};

// A home installation whose settings file the test writes, with the built-in keys around it.
struct InstallationFileFixture {
    void write(std::string const& text, mode_t mode = 0600) const
    {
        std::filesystem::create_directories(std::filesystem::path(home.installationFile()).parent_path());
        std::filesystem::remove(home.installationFile());
        std::ofstream(home.installationFile(), std::ios::binary) << text;
        ::chmod(home.installationFile().c_str(), mode);
    }
    // The error of loading the file; empty when it loads.
    static std::string loadError()
    {
        UString error;
        return dvr::loadInstallationSettings(error) ? std::string() : error.getUTF8();
    }

    DefaultKeys keys;
    dvr::testing::HomeInstallation home;
};

} // namespace

SUITE(InstallationFile)
{
    TEST(GoodLinesGiveTheirValuesAndLeaveTheOtherKeysOut)
    {
        struct Case {
            char const* name;
            std::string text;
            std::optional<std::string> tail;
            std::optional<int> mask;
            std::optional<std::string> key;
        } const cases[] = {
            {"empty file", "", {}, {}, {}},
            {"blanks and comments", "# keys\n\n  \t\n\t# passwordkeytail=x\r\n", {}, {}, {}},
            {"the tail taken as it is, blanks around the key dropped, CR dropped",
             "  passwordkeytail\t=abc def#=!~ \r\n",
             "abc def#=!~ ",
             {},
             {}},
            {"mask in either letter case", "legacypasswordmask=a5\n", {}, 0xA5, {}},
            {"mask of zero", "legacypasswordmask=00", {}, 0, {}},
            {"all three, the last line without its LF",
             "passwordkeytail=Kq2#vR7Lx!9e\nlegacypasswordmask=3C\nresourcesigningkey=" + lowerKey, "Kq2#vR7Lx!9e",
             0x3C, lowerKey},
        };
        for (Case const& c : cases) {
            UString error;
            std::optional<InstallationFile> const values = InstallationFile::parse(c.text, error);
            REQUIRE CHECK_CASE(c.name, values.has_value());
            CHECK_CASE_EQUAL(c.name, "", error.getUTF8());
            CHECK_CASE(c.name, values->passwordKeyTail == c.tail);
            CHECK_CASE(c.name, values->legacyPasswordMask.has_value() == c.mask.has_value());
            if (c.mask && values->legacyPasswordMask)
                CHECK_CASE_EQUAL(c.name, *c.mask, static_cast<int>(*values->legacyPasswordMask));
            CHECK_CASE(c.name, values->resourceSigningKey == c.key);
        }
    }

    TEST(BadLinesAreRefusedNamingTheLineAndTheRuleButNeverTheValue)
    {
        std::string const tailRule = "passwordkeytail must be exactly 12 printable ASCII characters";
        std::string const maskRule = "legacypasswordmask must be exactly two hexadecimal digits";
        std::string const keyRule = "resourcesigningkey must be exactly 64 hexadecimal digits";
        std::string const unknown =
            "unknown key (the keys are passwordkeytail, legacypasswordmask, resourcesigningkey and captureroot)";
        std::string const rootRule = "captureroot must be an absolute folder path without \".\", \"..\" or control "
                                     "characters";
        struct Case {
            char const* name;
            std::string text;
            std::string error;
        } const cases[] = {
            {"no equals sign", "passwordkeytail secret12345", "line 1: not a \"key=value\" line"},
            {"short tail after a comment", "# the tail\npasswordkeytail=secret", "line 2: " + tailRule},
            {"blank after the equals sign belongs to the value", "passwordkeytail = secret123456",
             "line 1: " + tailRule},
            {"long tail", "passwordkeytail=secret1234567", "line 1: " + tailRule},
            {"tab in the tail", "passwordkeytail=secret\t12345", "line 1: " + tailRule},
            {"non-ASCII tail", "passwordkeytail=secr\xC3\xA4t12345", "line 1: " + tailRule},
            {"NUL in the tail", std::string("passwordkeytail=secret") + '\0' + "12345", "line 1: " + tailRule},
            {"empty tail", "passwordkeytail=", "line 1: " + tailRule},
            {"mask with a prefix", "legacypasswordmask=0xA5", "line 1: " + maskRule},
            {"mask of one digit", "legacypasswordmask=A", "line 1: " + maskRule},
            {"mask not hexadecimal", "\nlegacypasswordmask=G1", "line 2: " + maskRule},
            {"short signing key", "resourcesigningkey=" + lowerKey.substr(1), "line 1: " + keyRule},
            {"signing key with a blank after it", "resourcesigningkey=" + lowerKey + " ", "line 1: " + keyRule},
            {"signing key not hexadecimal", "resourcesigningkey=" + lowerKey.substr(1) + "g", "line 1: " + keyRule},
            {"relative capture root", "captureroot=var/capture", "line 1: " + rootRule},
            {"empty capture root", "captureroot=", "line 1: " + rootRule},
            {"capture root climbing out", "captureroot=/srv/../etc", "line 1: " + rootRule},
            {"capture root ending in a dot", "captureroot=/srv/.", "line 1: " + rootRule},
            {"capture root with a tab", "captureroot=/srv/\tcapture", "line 1: " + rootRule},
            {"letter case of a key", "PasswordKeyTail=secret123456", "line 1: " + unknown},
            {"unknown key", "legacymask=A5", "line 1: " + unknown},
            {"key given twice", "legacypasswordmask=01\n\nlegacypasswordmask=01",
             "line 3: legacypasswordmask is given again (first on line 1)"},
        };
        for (Case const& c : cases) {
            UString error;
            CHECK_CASE(c.name, !InstallationFile::parse(c.text, error).has_value());
            CHECK_CASE_EQUAL(c.name, c.error, error.getUTF8());
        }
    }

    TEST_FIXTURE(InstallationFileFixture, TheCaptureRootMovesTheRecordingSpacesAndGoesBackToTheDefault)
    {
        std::string const root = home.path("recordings");
        write("captureroot=" + root + "//\n");
        REQUIRE CHECK_EQUAL("", loadError());
        CHECK_EQUAL(root + "/a/vlx0007.tt", getCaptureFilePath('a', 7).getUTF8());
        CHECK_EQUAL(root + "/b/index.db",
                    getPathWithParams(dvrPathWithParams::DefaultSpaceIndex, 1, dvr::US("b"), {}, {}).getUTF8());

        write("passwordkeytail=Kq2#vR7Lx!9e\n");
        REQUIRE CHECK_EQUAL("", loadError());
        CHECK_EQUAL("/var/lib/vorelt/capture/a/vlx0007.tt", getCaptureFilePath('a', 7).getUTF8());

        // "/" alone stays the root folder.
        UString error;
        std::optional<InstallationFile> const top = InstallationFile::parse("captureroot=/", error);
        REQUIRE CHECK(top.has_value());
        CHECK(top->captureRoot == std::string("/"));
    }

    TEST_FIXTURE(InstallationFileFixture, OnlyAnOwnerOnlyRegularFileIsRead)
    {
        // No file, and no folder for it: nothing is set.
        UString error;
        std::optional<InstallationFile> const none =
            InstallationFile::read(UString::fromUTF8(home.installationFile()), error);
        REQUIRE CHECK(none.has_value());
        CHECK(!none->passwordKeyTail && !none->legacyPasswordMask && !none->resourceSigningKey);

        std::string const path = home.installationFile();
        struct Case {
            mode_t mode;
            bool read;
        } const cases[] = {
            {0600, true},  {0400, true},  {0640, false}, {0604, false},
            {0620, false}, {0602, false}, {0610, false}, {0666, false},
        };
        for (Case const& c : cases) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode));
            write("legacypasswordmask=01\n", c.mode);
            error = UString();
            std::optional<InstallationFile> const values = InstallationFile::read(UString::fromUTF8(path), error);
            CHECK_CASE_EQUAL(mode, c.read, values.has_value());
            std::string const expected = c.read ? std::string()
                                                : path + ": group or others have access to it (mode " + mode +
                                                      "); it holds keys, so only its owner may (chmod 600)";
            CHECK_CASE_EQUAL(mode, expected, error.getUTF8());
        }

        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        CHECK(!InstallationFile::read(UString::fromUTF8(path), error));
        CHECK_EQUAL(path + ": is not a regular file", error.getUTF8());
        std::filesystem::remove(path);

        write(std::string(InstallationFile::maximumSize + 1, '#'));
        CHECK(!InstallationFile::read(UString::fromUTF8(path), error));
        CHECK_EQUAL(path + ": is larger than 65536 bytes", error.getUTF8());

        write("legacypasswordmask=01\nresourcesigningkey=" + lowerKey + "0\n");
        CHECK(!InstallationFile::read(UString::fromUTF8(path), error));
        CHECK_EQUAL(path + ": line 2: resourcesigningkey must be exactly 64 hexadecimal digits", error.getUTF8());

        if (::geteuid() != 0) { // the superuser opens any file
            write("legacypasswordmask=01\n", 0000);
            CHECK(!InstallationFile::read(UString::fromUTF8(path), error));
            CHECK_EQUAL(path + ": cannot be opened: Permission denied", error.getUTF8());
        }
    }

    TEST_FIXTURE(InstallationFileFixture, WithoutAFileTheBuiltInKeysHold)
    {
        InstallationSettings::instance().setPasswordKeyTail("another key!");
        InstallationSettings::instance().setLegacyPasswordMask(0x17);
        CHECK(resources::SigningKey::instance().setHex(lowerKey));

        CHECK_EQUAL("", loadError());
        CHECK_EQUAL(std::string(InstallationSettings::defaultPasswordKeyTail),
                    InstallationSettings::instance().passwordKeyTail());
        CHECK_EQUAL(static_cast<int>(InstallationSettings::defaultLegacyPasswordMask),
                    static_cast<int>(InstallationSettings::instance().legacyPasswordMask()));
        CHECK_EQUAL(std::string(resources::SigningKey::defaultKeyHex), resources::SigningKey::instance().hex());
        // A password stored before installation files existed still reads.
        CHECK_EQUAL("secret", decryptPassword(UString("}Ab3+fIrgwhHEUAdQb4tFiBnpPHJWdBg=")).getUTF8());
    }

    TEST_FIXTURE(InstallationFileFixture, APasswordStoredUnderTheFilesKeyTailReadsBackOnlyUnderIt)
    {
        write("# installed\npasswordkeytail=Zq8 !mT2#p0w\nlegacypasswordmask=5a\n");
        REQUIRE CHECK_EQUAL("", loadError());
        CHECK_EQUAL("Zq8 !mT2#p0w", InstallationSettings::instance().passwordKeyTail());
        // The signing key was left out: the built-in one holds.
        CHECK_EQUAL(std::string(resources::SigningKey::defaultKeyHex), resources::SigningKey::instance().hex());

        UString const plain("camera pass");
        UString const stored = encryptPassword(plain, UString("Ab3+"));
        UString const legacy = encryptTraditionalRemoteProtocolPassword(plain);
        CHECK(decryptPassword(stored) == plain);
        CHECK(decryptPassword(legacy) == plain);

        DefaultKeys::restore();
        CHECK(decryptPassword(stored) != plain);
        CHECK(decryptPassword(legacy) != plain);
        CHECK(encryptPassword(plain, UString("Ab3+")) != stored);

        REQUIRE CHECK_EQUAL("", loadError());
        CHECK(decryptPassword(stored) == plain);
        CHECK(decryptPassword(legacy) == plain);
    }

    TEST_FIXTURE(InstallationFileFixture, ARefusedFileChangesNoKey)
    {
        write("passwordkeytail=Zq8 !mT2#p0w\nresourcesigningkey=" + lowerKey + "\n");
        REQUIRE CHECK_EQUAL("", loadError());
        std::string const upperKey = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";
        CHECK_EQUAL(upperKey, resources::SigningKey::instance().hex());

        struct Case {
            char const* name;
            std::string text;
            mode_t mode;
        } const cases[] = {
            {"world-writable", "passwordkeytail=secret123456\n", 0666},
            {"a bad line after a good one", "passwordkeytail=secret123456\nlegacypasswordmask=zz\n", 0600},
        };
        for (Case const& c : cases) {
            write(c.text, c.mode);
            std::string const error = loadError();
            CHECK_CASE(c.name, error.find(home.installationFile() + ": ") == 0);
            CHECK_CASE(c.name, error.find("secret") == std::string::npos);
            CHECK_CASE_EQUAL(c.name, "Zq8 !mT2#p0w", InstallationSettings::instance().passwordKeyTail());
            CHECK_CASE_EQUAL(c.name, upperKey, resources::SigningKey::instance().hex());
        }
    }
}
