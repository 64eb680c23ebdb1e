// The built-in resource files: pictures, icons, picture sheets with the frames cut from them, and
// the brand file, each declared as a global object that registers itself by name before main runs,
// read and signed once at start-up and checked against the signature file kept beside it.
#pragma once

#include "image/icon.h"
#include "text/ustring.h"
#include "tools/path.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace resources {

// One built-in resource file. Constructed during static initialisation (the registry is made on
// first use, whatever the order of static initialisation); initialised by initAll and checked by
// verifyAll on the main thread at start-up; afterwards only read, by any thread, without locking.
// Lives until the process ends.
//
// Failures while reading, signing or checking are fatal: the pending log lines are written out, the
// message is reported and the process ends with fatalExitStatus.
class File {
public:
    // The exit status of a fatal resource error.
    static constexpr int fatalExitStatus = 3;

    // Registers the object under name; a registration under a name already present replaces it.
    File(dvrPathWithParams id, dvr::UString const& name);
    // Removes the registration of this object (a later object of the same name keeps its own).
    virtual ~File();
    File(File const&) = delete;
    File& operator=(File const&) = delete;

    // Checks the signature file: passes when a signature was computed, the signature file exists and
    // its first 64 bytes equal the signature (letter case counts). Otherwise the fatal error
    // "%s: Signature mismatch" with the full path. A subclass may answer false instead.
    virtual bool verify();
    // Reads the contents and computes the signature; when signing is on, writes a signature file
    // that is missing or differs (the signature and "\r\n").
    virtual void init();

    // The file's location: the folder of its path id with the name filled in.
    dvr::UString getFullPath() const;
    dvr::UString const& getName() const { return m_name; }
    dvrPathWithParams getPathId() const { return m_id; }
    // 64 upper-case hexadecimal digits of HMAC(SHA-256) over the signed bytes; empty until init.
    dvr::UString const& getSignature() const { return m_signature; }
    // The bytes as read at start-up (for a frame of a picture sheet: the frame as PNG).
    std::vector<std::uint8_t> const& getContents() const { return m_contents; }

    // Initialises the brand file first (initBrand), then every other registered resource in name
    // order. signingKeyFile is the value of the command line's option "signresourceswith" when it was
    // given: then the process ends with status 0 afterwards, and a file that does not turn signing on
    // (signingRefusal) is a fatal error before anything is read or written.
    static void initAll(std::optional<dvr::UString> const& signingKeyFile);
    // Initialises the brand file "brand.json" and makes the bytes it read, the ones its signature is
    // checked on, the source of the brand texts (dvr::useBrandFileContents): the brand file is read
    // once, and a file changed on disk after that cannot change the brand. Nothing when no brand file
    // is registered.
    static void initBrand();
    // Checks every registered resource in name order; the first failing file ends the process, and
    // so do resources whose check answered false ("Invalid signature for: %s", names joined by ", ").
    static void verifyAll();
    // The registered resource of that name, or null.
    static File* find(dvr::UString const& name);
    // The names of every registered resource, in registry order.
    static std::vector<dvr::UString> names();

    // Whether a signing option's value names a file whose text between its first and its last double
    // quote is exactly the signing key's hexadecimal text.
    static bool signingRequested(std::optional<dvr::UString> const& keyFile);
    // Why the signing option's file does not turn signing on, or nothing when it does: it is missing,
    // is not a regular file, cannot be read, holds more than keyFileLimit bytes, or does not hold the
    // key between its first and last double quote. Never names the key.
    static std::optional<dvr::UString> signingRefusal(dvr::UString const& keyFile);
    // The most a signing key file may hold (bytes).
    static constexpr std::size_t keyFileLimit = 65536;
    // Turns writing of signature files by init on or off; initAll sets it from the command line.
    static void setSigning(bool on);

    // HMAC(SHA-256) of the bytes under the signing key in force, as 64 upper-case hexadecimal digits.
    static dvr::UString sign(std::vector<std::uint8_t> const& bytes);
    // Where the signature file of the resource at path lies: "." + name + ".hmac" in the same folder.
    static dvr::UString signatureFilePath(dvr::UString const& path);

protected:
    // The signed bytes of the file at path: here the file's bytes as stored.
    virtual std::vector<std::uint8_t> doReadContents(dvr::UString const& path) const;

    std::vector<std::uint8_t> m_contents;
    dvr::UString m_signature;

private:
    dvrPathWithParams m_id;
    dvr::UString m_name;
};

// A text resource: its contents are its text as UTF-8 with every line end made "\r\n" (so a file
// with "\n" and one with "\r\n" line ends sign the same). Bytes that are not UTF-8 give no text.
class TextFile : public File {
public:
    using File::File;

protected:
    std::vector<std::uint8_t> doReadContents(dvr::UString const& path) const override;
};

// A picture resource: ".png" names are decoded as PNG (a picture that does not decode stays empty,
// without a message), ".jpg" names as JPEG (failure is fatal), other names not at all. A picture
// sheet (style Sheet) has a grid of columns x rows; a single picture 1 x 1.
class ImageFile : public File, public dvr::Icon {
public:
    ImageFile(dvrPathWithParams id, dvr::UString const& name, dvr::Icon::Style style,
              math::Size_template<int> const& size);

    void init() override;

protected:
    // For frames, which are cut from their sheet rather than read.
    ImageFile(dvr::UString const& name, dvrPathWithParams id, dvr::Icon::Style style);
};

// One frame of a picture sheet, registered as "<sheet name without extension>[<index>].png". It has
// no file and no signature file: its check always passes, and init cuts frame index (counted row by
// row from the top left) from the sheet's picture and keeps it as PNG bytes. A sheet whose picture
// is not valid leaves the frame empty. The sheet must be initialised first (its name sorts first).
class Sprite : public ImageFile {
public:
    Sprite(ImageFile const& sheet, unsigned index);

    bool verify() override;
    void init() override;

    ImageFile const& getSheet() const { return m_sheet; }
    unsigned getIndex() const { return m_index; }

private:
    ImageFile const& m_sheet;
    unsigned m_index;
};

// Writes out the pending log lines, reports the message at error level and ends the process with
// File::fatalExitStatus (through the handler set with setFatalErrorHandler, when there is one).
[[noreturn]] void wxLogFlushingFatalError(dvr::UString const& message);
// Replaces the end of the process by a handler (tests throw from it); null restores the default.
// The handler must not return.
using FatalErrorHandler = void (*)(dvr::UString const& message);
void setFatalErrorHandler(FatalErrorHandler handler);

// The folder of the running executable followed by "/..".
dvr::UString findProjectDirRuntime();

} // namespace resources
