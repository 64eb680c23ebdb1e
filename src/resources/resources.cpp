// Registry, reading, signing and checking of the built-in resource files.
#include "resources/resources.h"

#include "resources/resource_pictures.h"
#include "resources/resource_signing_key.h"
#include "text/file_reading.h"
#include "text/message_text.h"
#include "tools/brand.h"

#include <botan/hex.h>
#include <botan/mac.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace resources {

namespace {

using Registry = std::map<dvr::UString, File*>;

Registry& registry()
{
    // Construction finishes inside the first File constructor, so at exit the map is destroyed
    // after the global File objects, whose destructors still use it.
    static Registry s_registry;
    return s_registry;
}

bool g_signing = false;
FatalErrorHandler g_fatalErrorHandler = nullptr;

// HMAC(SHA-256) gives 32 bytes, written as two hexadecimal digits each.
constexpr std::size_t signatureLength = 64;

// The first 64 bytes of the signature file at path; nothing when it is missing, is not a regular file
// of at most 4 KiB or cannot be read.
std::optional<std::string> readSignatureFile(dvr::UString const& path)
{
    dvr::WholeFile file = dvr::readRegularFile(path, 4096);
    if (file.status != dvr::WholeFile::Status::Read)
        return std::nullopt;
    // Drops the "\r\n" that init appends: a file of 66 bytes is compared by its first 64. A
    // shorter file stays short and so cannot match.
    if (file.bytes.size() > signatureLength)
        file.bytes.resize(signatureLength);
    return std::move(file.bytes);
}

} // namespace

[[noreturn]] void wxLogFlushingFatalError(dvr::UString const& message)
{
    // A handler that throws skips everything below. One that returned would fall through to the
    // exit, so control never comes back to the caller.
    if (g_fatalErrorHandler != nullptr)
        g_fatalErrorHandler(message);
    wxLog::FlushActive();
    // Passing the message as an argument keeps a percent sign in a file name from being read as a
    // format. The flush before it puts older lines out first; the one after it is needed because
    // the process ends here.
    wxLogError("%s", message.getWX());
    wxLog::FlushActive();
    std::fprintf(stderr, "Fatal error: %s\n", message.getUTF8().c_str());
    std::fflush(stderr);
    std::exit(File::fatalExitStatus);
}

void setFatalErrorHandler(FatalErrorHandler handler)
{
    g_fatalErrorHandler = handler;
}

dvr::UString findProjectDirRuntime()
{
    return exeDirectory() + "/..";
}

File::File(dvrPathWithParams id, dvr::UString const& name) : m_id(id), m_name(name)
{
    // Only the pointer is stored, and the registry owns nothing. The derived part of the object
    // does not exist yet, so no virtual method can be used here; reading waits for init.
    registry()[name] = this;
}

File::~File()
{
    Registry& entries = registry();
    auto const entry = entries.find(m_name);
    if (entry != entries.end() && entry->second == this)
        entries.erase(entry);
}

dvr::UString File::getFullPath() const
{
    return getPathWithParams(m_id, 1, m_name, {}, {});
}

dvr::UString File::signatureFilePath(dvr::UString const& path)
{
    std::string const& bytes = path.getUTF8();
    // Splits after the last slash: "res/a.png" gives "res/" and "a.png", hence "res/.a.png.hmac".
    // Without a slash the folder is empty and the result is ".a.png.hmac".
    std::size_t const slash = bytes.rfind('/');
    std::string const folder = slash == std::string::npos ? std::string() : bytes.substr(0, slash + 1);
    std::string const name = slash == std::string::npos ? bytes : bytes.substr(slash + 1);
    return dvr::UString::fromUTF8(folder + "." + name + ".hmac");
}

dvr::UString File::sign(std::vector<std::uint8_t> const& bytes)
{
    std::unique_ptr<Botan::MessageAuthenticationCode> mac = Botan::MessageAuthenticationCode::create("HMAC(SHA-256)");
    if (!mac)
        return {};
    try {
        // The MAC is keyed with the 32 decoded bytes, not with the hexadecimal text. The key is
        // fetched on each call, so a key set after init does not change signatures already
        // computed.
        mac->set_key(Botan::hex_decode(SigningKey::instance().hex()));
        mac->update(bytes.data(), bytes.size());
        return dvr::UString::fromUTF8(Botan::hex_encode(mac->final(), true));
    } catch (std::exception const&) {
        // An empty signature makes verify fail, so a Botan error cannot pass as a match.
        return {};
    }
}

std::optional<dvr::UString> File::signingRefusal(dvr::UString const& keyFile)
{
    dvr::WholeFile const file = dvr::readRegularFile(keyFile, keyFileLimit);
    if (file.status == dvr::WholeFile::Status::Missing)
        return dvr::UString::format("%s: no such file", keyFile);
    if (file.status == dvr::WholeFile::Status::Refused)
        return file.error;
    std::string const& text = file.bytes;
    std::size_t const first = text.find('"');
    std::size_t const last = text.rfind('"');
    // A single quote character gives last == first and is refused, as is a text without quotes.
    // Further quoted text in the file would widen the span and break the match. The comparison is
    // exact, so a key in lower-case digits is refused too.
    if (first == std::string::npos || last == first ||
        text.substr(first + 1, last - first - 1) != SigningKey::instance().hex())
        return dvr::UString::format("%s: does not hold the resource signing key in force between double quotes",
                                    keyFile);
    return std::nullopt;
}

bool File::signingRequested(std::optional<dvr::UString> const& keyFile)
{
    // An empty optional from signingRefusal means the file is accepted, hence the negation.
    return keyFile && !keyFile->empty() && !signingRefusal(*keyFile);
}

void File::setSigning(bool on)
{
    g_signing = on;
}

std::vector<std::uint8_t> File::doReadContents(dvr::UString const& path) const
{
    dvr::WholeFile const file = dvr::readRegularFile(path);
    if (file.status == dvr::WholeFile::Status::Missing)
        wxLogFlushingFatalError(dvr::UString::format("Failed to open %s", dvr::quote(m_name)));
    if (file.status == dvr::WholeFile::Status::Refused)
        wxLogFlushingFatalError(dvr::UString::format("Failed to read %s: %s", dvr::quote(m_name), file.error));
    // The fatal calls above do not return, so the file has been read by now. An empty file is
    // refused here, before it could be signed.
    if (file.bytes.empty())
        wxLogFlushingFatalError(dvr::UString::format("Invalid resource file: %s", dvr::quote(m_name)));
    return std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end());
}

void File::init()
{
    // The virtual call lets a subclass choose the signed bytes; the signature must be computed
    // after it, from the same bytes that getContents hands out.
    m_contents = doReadContents(getFullPath());
    m_signature = sign(m_contents);
    if (!g_signing)
        return;
    dvr::UString const signatureFile = signatureFilePath(getFullPath());
    std::optional<std::string> const current = readSignatureFile(signatureFile);
    // An up-to-date signature file is left untouched.
    if (current && *current == m_signature.getUTF8())
        return;
    std::string const text = m_signature.getUTF8() + "\r\n";
    // Binary mode keeps the "\r\n" as it is; text mode on Windows would write "\r\r\n".
    std::FILE* out = std::fopen(signatureFile.getUTF8().c_str(), "wb");
    bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // Buffered bytes may reach the disk only on closing, so a failure here counts as a failed
    // write even when fwrite took everything.
    if (out != nullptr && std::fclose(out) != 0)
        written = false;
    if (!written)
        wxLogFlushingFatalError(dvr::UString::format("Failed to write signature for %s", dvr::quote(m_name)));
}

bool File::verify()
{
    std::optional<std::string> const stored = readSignatureFile(signatureFilePath(getFullPath()));
    // The test for an empty signature comes first: without it, a resource that was never
    // initialised would match an empty signature file.
    if (m_signature.empty() || !stored || *stored != m_signature.getUTF8())
        wxLogFlushingFatalError(dvr::UString::format("%s: Signature mismatch", getFullPath()));
    return true;
}

void File::initAll(std::optional<dvr::UString> const& signingKeyFile)
{
    bool const signOption = signingKeyFile.has_value();
    if (signOption) {
        // The signing run writes nothing unless its key file is right, and says so.
        if (std::optional<dvr::UString> const refusal = signingRefusal(*signingKeyFile))
            wxLogFlushingFatalError(dvr::UString::format("No signature file is written: %s", *refusal));
    }
    // Must precede initBrand, because init reads the switch for the brand file as well.
    setSigning(signOption);

    initBrand();
    File const* brand = find("brand.json");
    // A frame's name sorts after its sheet's ("." before "["), so sheets are decoded first.
    for (auto const& [name, resource] : registry()) {
        // A second init would read the brand file again, and its contents could then differ from
        // the bytes already passed on as brand texts. Without a brand file the pointer is null and
        // nothing is skipped.
        if (resource != brand)
            resource->init();
    }
    if (signOption) {
        // A signing run ends here and never returns to the caller; the flush puts out pending log
        // lines first.
        wxLog::FlushActive();
        std::exit(0);
    }
}

void File::initBrand()
{
    File* brand = find("brand.json");
    if (brand == nullptr)
        return;
    brand->init();
    std::vector<std::uint8_t> const& bytes = brand->getContents();
    dvr::useBrandFileContents(std::string(bytes.begin(), bytes.end()));
}

void File::verifyAll()
{
    std::vector<dvr::UString> failed;
    for (auto const& [name, resource] : registry()) {
        if (!resource->verify())
            failed.push_back(name);
    }
    if (failed.empty())
        return;
    dvr::UString joined;
    for (dvr::UString const& name : failed)
        joined += (joined.empty() ? dvr::UString() : dvr::UString(", ")) + name;
    wxLogFlushingFatalError(dvr::UString::format("Invalid signature for: %s", joined));
}

File* File::find(dvr::UString const& name)
{
    Registry const& entries = registry();
    auto const entry = entries.find(name);
    return entry == entries.end() ? nullptr : entry->second;
}

std::vector<dvr::UString> File::names()
{
    std::vector<dvr::UString> result;
    for (auto const& entry : registry())
        result.push_back(entry.first);
    return result;
}

std::vector<std::uint8_t> TextFile::doReadContents(dvr::UString const& path) const
{
    std::vector<std::uint8_t> const bytes = File::doReadContents(path);
    dvr::UString const text = dvr::UString::fromUTF8(std::string(bytes.begin(), bytes.end()));
    // The signature covers the converted bytes, so getContents can be longer than the file: "a\nb"
    // has 3 bytes on disk and 4 here.
    std::string const normalised = st::unix2dos(text).getUTF8();
    return std::vector<std::uint8_t>(normalised.begin(), normalised.end());
}

ImageFile::ImageFile(dvrPathWithParams id, dvr::UString const& name, dvr::Icon::Style style,
                     math::Size_template<int> const& size)
    : File(id, name), dvr::Icon(style, size)
{
}

ImageFile::ImageFile(dvr::UString const& name, dvrPathWithParams id, dvr::Icon::Style style)
    : File(id, name), dvr::Icon(style, math::Size_template<int>(1, 1))
{
}

void ImageFile::init()
{
    // Must run first, since the decoders below work on the m_contents it fills.
    File::init();
    if (getName().endsWith(".png")) {
        m_image = dvrImage::fromPNG(m_contents);
    } else if (getName().endsWith(".jpg")) {
        m_image = dvr::decodeJPEG(m_contents.data(), m_contents.size());
        if (!m_image.isOk())
            wxLogFlushingFatalError(dvr::UString::format("Failed to decode %s", dvr::quote(getName())));
    }
}

// Frame 3 of "tools.png" becomes "tools[3].png". The sheet's name, path id and style are read
// here, so the sheet must be constructed before its frames, and it must outlive them because only
// a reference is kept.
Sprite::Sprite(ImageFile const& sheet, unsigned index)
    : ImageFile(dvr::UString::format("%s[%d].png", sheet.getName().beforeLast('.'), index), sheet.getPathId(),
                sheet.getStyle()),
      m_sheet(sheet), m_index(index)
{
}

// init does not call File::init, so a frame's signature stays empty and the base check would end
// the process.
bool Sprite::verify()
{
    return true;
}

void Sprite::init()
{
    dvrImage const& sheet = m_sheet.getImage();
    math::Size_template<int> const& grid = m_sheet.getSize();
    // Rules out a division by zero below, and negative grid sizes that would turn into huge
    // unsigned numbers.
    if (!sheet.isOk() || grid.GetWidth() <= 0 || grid.GetHeight() <= 0)
        return;
    unsigned const columns = static_cast<unsigned>(grid.GetWidth());
    // Integer division drops the remainder: a sheet 100 pixels wide with 3 columns gives frames of
    // 33, and the last pixel column is unused.
    unsigned const frameWidth = sheet.getWidth() / columns;
    unsigned const frameHeight = sheet.getHeight() / static_cast<unsigned>(grid.GetHeight());
    // With 4 columns, index 6 is column 2 of row 1; for frames of 16 x 16 the crop starts at (32,
    // 16).
    unsigned const column = m_index % columns;
    unsigned const row = m_index / columns;
    // A frame index past the sheet's grid gives no picture.
    if (frameWidth == 0 || frameHeight == 0 || row >= static_cast<unsigned>(grid.GetHeight()))
        return;
    m_image = sheet.crop(column * frameWidth, row * frameHeight, frameWidth, frameHeight);
    std::vector<std::uint8_t> png;
    png.reserve(1024);
    // The contents are set only when encoding succeeds; otherwise they stay empty, though m_image
    // may still hold the frame.
    if (m_image.isOk() && dvr::encodePNG(m_image, png))
        m_contents = std::move(png);
}

} // namespace resources
