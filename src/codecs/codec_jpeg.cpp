// JPEG compression and decompression through libjpeg, with in-memory source and destination.
#include "codecs/codec_jpeg.h"

#include "runtime/dynamic_buffer.h"

#include <wx/log.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
#include <memory>
#include <new>

namespace {

// libjpeg's standard error manager whose fatal errors jump back into the running call instead of
// ending the process. Nothing with a destructor lives between setjmp and the jump.
struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf returnPoint;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void dvr_error_exit(j_common_ptr info)
{
    // The caller logs the reason where it lands: a stream of bad pictures gives one line a minute.
    ErrorManager* const errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->returnPoint, 1);
}

// Writes after the output's current content and grows it whenever libjpeg fills the room.
struct Destination {
    jpeg_destination_mgr manager;
    dvrDynamicBuffer<unsigned char>* output;
    unsigned start;
};

unsigned const kDestinationStep = 4096;

void giveRoom(Destination& destination, unsigned used)
{
    dvrDynamicBuffer<unsigned char>& output = *destination.output;
    unsigned const wanted = used + kDestinationStep > output.getCapacity() - destination.start
                                ? destination.start + used + std::max(used, kDestinationStep)
                                : output.getCapacity();
    output.reserve(wanted);
    destination.manager.next_output_byte = output.getBuffer() + destination.start + used;
    destination.manager.free_in_buffer = output.getCapacity() - destination.start - used;
}

void initDestination(j_compress_ptr)
{
}

boolean emptyOutputBuffer(j_compress_ptr info)
{
    Destination& destination = *reinterpret_cast<Destination*>(info->dest);
    // libjpeg hands the buffer back full: everything up to the capacity is written. Nothing may be
    // thrown through libjpeg: a failed growth becomes libjpeg's own fatal error, raised outside the
    // handler.
    bool grown = true;
    try {
        giveRoom(destination, destination.output->getCapacity() - destination.start);
    } catch (std::bad_alloc const&) {
        grown = false;
    }
    if (!grown) {
        info->err->msg_code = JERR_OUT_OF_MEMORY;
        (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
    }
    return TRUE;
}

void termDestination(j_compress_ptr)
{
}

unsigned char const kEndOfImage[2] = {0xFF, 0xD9};

void initSource(j_decompress_ptr)
{
}

// Once the input is used up an end-of-image marker follows, so a frame cut off early ends cleanly.
boolean fillInputBuffer(j_decompress_ptr info)
{
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    std::size_t const skip = std::min<std::size_t>(std::size_t(count), info->src->bytes_in_buffer);
    info->src->next_input_byte += skip;
    info->src->bytes_in_buffer -= skip;
}

void termSource(j_decompress_ptr)
{
}

} // namespace

dvrCodec_jpeg::dvrCodec_jpeg(long role) : dvrCodec(role, MJPG), m_pool(new dvrBufferRecycler())
{
    setQuality(50);
    setKeyframeRate(1);
}

dvrCodec_jpeg::~dvrCodec_jpeg() = default;

bool dvrCodec_jpeg::encode(dvrImage const& source, dvrDynamicBuffer<unsigned char>& output, bool* keyframe)
{
    dvrImage const picture = source.convert(dvr::RGB24).removePadding();
    unsigned const width = picture.getWidth();
    unsigned const height = picture.getHeight();
    unsigned const formerSize = output.getSize();
    std::uint64_t const room = std::uint64_t(width) * height * 4;
    try {
        output.reserve(unsigned(std::min<std::uint64_t>(formerSize + room + kDestinationStep, UINT32_MAX)));
    } catch (std::bad_alloc const&) {
        wxLogWarning("No memory to compress a picture of %ux%u.", width, height);
        return false;
    }

    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = dvr_error_exit;
    Destination destination{};
    if (setjmp(errors.returnPoint) != 0) {
        wxLogWarning("JPEG compression failed. libjpeg: %s", errors.message);
        jpeg_destroy_compress(&info);
        // A failed growth leaves the output without its block.
        output.setSize(std::min(formerSize, output.getCapacity()));
        return false;
    }
    jpeg_create_compress(&info);
    destination.manager.init_destination = initDestination;
    destination.manager.empty_output_buffer = emptyOutputBuffer;
    destination.manager.term_destination = termDestination;
    destination.output = &output;
    destination.start = formerSize;
    giveRoom(destination, 0);
    info.dest = &destination.manager;
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, getQuality(), TRUE);
    jpeg_start_compress(&info, TRUE);
    unsigned char const* const pixels = picture.getPlane(0);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    unsigned const written = unsigned(destination.manager.next_output_byte - (output.getBuffer() + destination.start));
    jpeg_destroy_compress(&info);
    output.setSize(formerSize + written);
    if (keyframe != nullptr)
        *keyframe = true;
    return true;
}

bool dvrCodec_jpeg::decode(unsigned char const* data, unsigned length, dvrImage& picture,
                           std::optional<dvrTime> captureTime, unsigned* consumed, bool* keyframe)
{
    if (consumed != nullptr)
        *consumed = length;
    if (keyframe != nullptr)
        *keyframe = true;
    if (data == nullptr)
        return false;

    jpeg_decompress_struct info{};
    ErrorManager errors{};
    jpeg_source_mgr source{};
    // Held outside the jump's reach: given back when the jump comes after it was taken.
    dvrImage::Buffer* volatile buffer = nullptr;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = dvr_error_exit;
    if (setjmp(errors.returnPoint) != 0) {
        warnAboutInput("corrupt", std::string("Corrupt jpeg stream. Aborting frame. libjpeg: ") + errors.message);
        jpeg_destroy_decompress(&info);
        delete buffer;
        return false;
    }
    jpeg_create_decompress(&info);
    source.init_source = initSource;
    source.fill_input_buffer = fillInputBuffer;
    source.skip_input_data = skipInputData;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = termSource;
    source.next_input_byte = data;
    source.bytes_in_buffer = length;
    info.src = &source;
    jpeg_read_header(&info, TRUE);
    // The header's size decides the picture's memory: refused before any of it is taken.
    if (info.image_width > unsigned(kMaxDimension) || info.image_height > unsigned(kMaxDimension)) {
        warnAboutInput("size", "JPEG picture of " + std::to_string(info.image_width) + "x" +
                                   std::to_string(info.image_height) + " refused.");
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = 1;
    jpeg_start_decompress(&info);
    unsigned const width = info.output_width;
    unsigned const height = info.output_height;
    std::uint64_t const size = std::uint64_t(width) * height * 3;
    if (size == 0 || width > unsigned(kMaxDimension) || height > unsigned(kMaxDimension)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    try {
        buffer = new dvrImage::Buffer(unsigned(size), m_pool);
    } catch (std::bad_alloc const&) {
        wxLogWarning("No memory for a JPEG picture of %ux%u.", width, height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < height) {
        JSAMPROW row = buffer->getBuffer() + std::size_t(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    dvrImage::Buffer* const taken = buffer;
    buffer = nullptr;
    std::unique_ptr<dvrImage::Buffer> const owner(taken);
    try {
        picture = dvrImage(*owner, width, height, dvr::RGB24, captureTime);
    } catch (std::bad_alloc const&) {
        wxLogWarning("No memory for a JPEG picture of %ux%u.", width, height);
        return false;
    }
    return true;
}
