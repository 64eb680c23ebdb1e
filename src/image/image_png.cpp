// Pictures read from PNG data and PNG files, decoded by the codecs area's PNG decoder.
#include "image/image.h"
#include "image/internal_image_buffer.h"

#include "image/internal_image_buffer.h"
#include "image/picture_codec_services.h"

#include <wx/file.h>
#include <wx/string.h>

#include <climits>

namespace dvr {

namespace {

// Reads pictures from PNG data in memory or in a file by passing the bytes to the registered codec
// service. The class here is a service without a decoder, whose answer is an empty picture.
class PictureCodecServicesStandIn final : public PictureCodecServices {
public:
    dvrImage decodePNG(std::vector<unsigned char> const&) override { return dvrImage(); }
};

PictureCodecServicesStandIn s_pictureCodecServicesStandIn;
ServiceRegistration const s_pictureCodecServicesRegistration = ServiceRegistration::of<PictureCodecServices>();

} // namespace

PictureCodecServices& PictureCodecServices::standIn()
{
    return s_pictureCodecServicesStandIn;
}

} // namespace dvr

dvrImage dvrImage::fromPNG(std::vector<unsigned char> const& bytes)
{
    return dvr::pictureCodecServices().decodePNG(bytes);
}

// The file is read whole and then decoded by fromPNG. A missing, empty, oversized or only partly
// readable file returns early and leaves the picture as default members made it.
dvrImage::dvrImage(wxString const& fileName)
{
    wxFile file;
    if (!wxFile::Exists(fileName) || !file.Open(fileName, wxFile::read))
        return;
    wxFileOffset const length = file.Length();
    if (length <= 0 || length > INT_MAX)
        return;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    if (file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return;
    *this = fromPNG(bytes);
}
