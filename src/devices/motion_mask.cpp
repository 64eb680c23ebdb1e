// The names and the two stored text forms of a camera's motion masks.
#include "devices/motion_mask.h"

#include "tools/base64.h"
#include "tools/rle.h"

#include <wx/debug.h>
#include <wx/intl.h>

#include <array>
#include <cstring>
#include <string>

namespace dvr {

namespace {

// Room for the run-length code of a mask and for its decoded Base64 text.
constexpr unsigned kCodeCapacity = 2048;
// One legacy setting holds six grid rows.
constexpr unsigned kLegacySliceCells = 6 * dvrMotionBuffer::s_width;

} // namespace

UString maskModeToString(MaskMode mode)
{
    switch (static_cast<int>(mode)) {
    case 0:
        return UString::fromWX(wxGetTranslation("Area where motion detection is disabled"));
    case 1:
        return UString::fromWX(wxGetTranslation("Alternative motion detection area"));
    default:
        return UString();
    }
}

UString maskSettingName(MaskMode mode)
{
    return mode == MaskMode::AlternativeSensitivity ? US("altsenszone") : US("motionmask");
}

bool isLegacyMaskSettingName(UString const& name)
{
    std::string const& bytes = name.getUTF8();
    return bytes.size() == 5 && bytes.compare(0, 4, "mask") == 0 && bytes[4] >= '0' && bytes[4] <= '5';
}

UString motionMaskToBase64Value(dvrMotion const& mask)
{
    std::array<unsigned char, dvrMotionBuffer::s_packedSize> packed{};
    if (mask)
        std::memcpy(packed.data(), mask->getPacked(), packed.size());
    std::array<unsigned char, kCodeCapacity> code{};
    unsigned const length = rleEncode(code.data(), code.size(), packed.data(), packed.size());
    return UString::fromASCII(base64encode(code.data(), length));
}

dvrMotion motionMaskFromBase64Value(UString const& value)
{
    std::array<unsigned char, kCodeCapacity> code{};
    unsigned length = 0;
    // A text that fills the whole buffer may have been cut: it counts as no mask at all.
    if (!base64decode(value.getUTF8().c_str(), code.data(), code.size(), &length) || length >= code.size())
        length = 0;
    // Bytes the code does not reach stay clear; a run that would pass the end of the packed form ends
    // the decoding, and the runs before it stay.
    std::array<unsigned char, dvrMotionBuffer::s_packedSize> packed{};
    rleDecode(packed.data(), static_cast<unsigned>(packed.size()), code.data(), length);
    return dvrMotion(new dvrMotionBuffer(packed.data(), true));
}

dvrMotion motionMaskFromSettingValue(int k, UString const& value, dvrMotion const& current)
{
    if (k < 0 || k > 5) {
        wxFAIL_MSG("motion buffer out of bounds");
        return current;
    }
    auto* const grid = current ? new dvrMotionBuffer(*current) : new dvrMotionBuffer();
    unsigned char* const cells = grid->getData() + kLegacySliceCells * static_cast<unsigned>(k);
    std::string const& bytes = value.getUTF8();
    for (unsigned i = 0; i < kLegacySliceCells; ++i)
        cells[i] = i < bytes.size() && bytes[i] == 'B' ? 1 : 0;
    grid->setStale();
    return dvrMotion(grid);
}

} // namespace dvr
