// Clip writing: files read back by libavformat's demuxers and by the ffprobe tool with the right
// durations and stream times, observer output, and refused requests.
#include "codecs/codec_ffmpeg.h"

#include "codec_fixture.h"
#include "runtime/observer.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <UnitTest++/UnitTestPP.h>

#include <cmath>
#include <cstring>
#include <sstream>

using codec_test::CodecFixture;

namespace {

// Both probes fill this in seconds and in stream order, so the same checks serve for either
// reader.
struct StreamFacts {
    AVMediaType kind;
    double start;    // s
    double duration; // s, up to the end of its last packet
};

// Reads every packet of the file and measures each stream's first and last time.
std::vector<StreamFacts> probe(std::string const& file, std::string& formatName)
{
    std::vector<StreamFacts> facts;
    AVFormatContext* input = nullptr;
    // On failure avformat_open_input frees the context itself, so there is nothing to close; the
    // empty result then fails the caller's stream count.
    if (avformat_open_input(&input, file.c_str(), nullptr, nullptr) < 0)
        return facts;
    avformat_find_stream_info(input, nullptr);
    // The name can be a list such as "matroska,webm", which is why the test searches in it instead
    // of comparing.
    formatName = input->iformat->name;
    // The extremes make the first timed packet replace both values. A stream without any keeps a
    // start of 1e9 and a duration of -2e9, which no check accepts.
    std::vector<double> first(input->nb_streams, 1e9), last(input->nb_streams, -1e9);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        // Each stream counts in its own time base. At 1/25, a packet with pts 99 and duration 1
        // runs from 3.96 s to 4.0 s.
        AVRational const base = input->streams[packet->stream_index]->time_base;
        if (packet->pts != AV_NOPTS_VALUE) {
            double const start = double(packet->pts) * av_q2d(base);
            double const end = double(packet->pts + packet->duration) * av_q2d(base);
            // Minimum and maximum are used because packets need not arrive in order of their
            // presentation times.
            first[std::size_t(packet->stream_index)] = std::min(first[std::size_t(packet->stream_index)], start);
            last[std::size_t(packet->stream_index)] = std::max(last[std::size_t(packet->stream_index)], end);
        }
        // av_read_frame fills the packet with a new reference each time; without this the old data
        // would leak.
        av_packet_unref(packet);
    }
    for (unsigned i = 0; i < input->nb_streams; ++i)
        facts.push_back({input->streams[i]->codecpar->codec_type, first[i], last[i] - first[i]});
    av_packet_free(&packet);
    avformat_close_input(&input);
    return facts;
}

// The same facts as ffprobe, the standard tool, reads them from the file's packets.
std::vector<StreamFacts> probeWithTool(std::string const& file, std::string& formatName)
{
    std::vector<StreamFacts> facts;
    // runProgram gives no value when ffprobe is missing or fails, which becomes an empty result
    // here and so a failed test, not a skipped one.
    std::optional<std::string> const text = codec_test::runProgram(
        {"ffprobe", "-v", "error", "-show_entries",
         "format=format_name:stream=index,codec_type:packet=stream_index,pts_time,duration_time", "-of", "csv",
         file});
    if (!text)
        return facts;
    // Packets come before the streams in the tool's output.
    std::vector<std::vector<std::string>> packets;
    // Packet rows are kept until all lines are read, because the number of streams is not known
    // before then.
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        // "format," is 7 characters long. The rest is kept whole, since the name may contain
        // commas and would be cut apart by the splitting below.
        if (line.rfind("format,", 0) == 0) {
            formatName = line.substr(7);
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        // Rows are told apart by first word and field count: "stream,0,video" has three fields,
        // "packet,0,0.040000,0.040000" has four. Streams are stored as they are listed, so a
        // position in facts serves as the stream index. Packets without a time are left out, as in
        // probe.
        if (fields.size() == 3 && fields[0] == "stream")
            facts.push_back({fields[2] == "video" ? AVMEDIA_TYPE_VIDEO : fields[2] == "audio" ? AVMEDIA_TYPE_AUDIO
                                                                                              : AVMEDIA_TYPE_UNKNOWN,
                             0, 0});
        else if (fields.size() == 4 && fields[0] == "packet" && fields[2] != "N/A")
            packets.push_back(fields);
    }
    std::vector<double> first(facts.size(), 1e9), last(facts.size(), -1e9);
    for (std::vector<std::string> const& packet : packets) {
        std::size_t const stream = std::stoul(packet[1]);
        double const start = std::stod(packet[2]);
        // A packet of unknown duration counts as ending where it starts.
        double const duration = packet[3] == "N/A" ? 0 : std::stod(packet[3]);
        // A packet naming a stream that was not listed must not write outside the vectors.
        if (stream < facts.size()) {
            first[stream] = std::min(first[stream], start);
            last[stream] = std::max(last[stream], start + duration);
        }
    }
    // Replaces the zeros that stood in while the rows were being read.
    for (std::size_t i = 0; i < facts.size(); ++i) {
        facts[i].start = first[i];
        facts[i].duration = last[i] - first[i];
    }
    return facts;
}

// Joins the pieces a codec sends to its observers back into one stream and remembers the longest
// piece.
class PacketCollector : public dvrObserver {
public:
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        // dynamic_cast gives null both for null data and for another kind of data, so one test
        // covers the two.
        auto const* packet = dynamic_cast<dvrCodec_ffmpeg::MuxedPacket const*>(data);
        if (flag != DVR_NOTIFY_CHANGED || packet == nullptr)
            return;
        largest = std::max(largest, packet->length);
        // The bytes are copied during the call, so the collector does not rely on the packet
        // outliving it.
        bytes.insert(bytes.end(), packet->data, packet->data + packet->length);
    }
    std::vector<unsigned char> bytes;
    int largest = 0;
};

} // namespace

// A clip is written in a fixed order: initMuxing, then mux for pictures and sound, then
// finishMuxing. The results are examined only after finishMuxing, when the stream is complete.
SUITE(ClipMuxing)
{
    // 50 pictures at 25 per second and two seconds of mu-law audio with a one-second hole in front.
    TEST_FIXTURE(CodecFixture, ClipsHaveTheirDurationsAndStreamTimes)
    {
        dvr::testing::TempFolder folder;
        for (char const* extension : {"mkv", "mp4"}) {
            std::string const file = folder.file(std::string("clip.") + extension).string();
            dvrCodec_ffmpeg codec(dvrCodec::ENCODER, dvrCodec::MPEG4);
            math::Size_template<int> size(320, 240);
            // With AUTO_FILEFORMAT the container follows from the file's extension, which the
            // format check below confirms. One audio stream is requested, so index 0 is valid and
            // index 1 is not.
            REQUIRE CHECK(codec.initMuxing(dvrCodec::AUTO_FILEFORMAT, size, 1, 44100, file));
            // 100 pictures make up the 4.0 seconds expected below, so each lasts 0.04 s. Every
            // second one is 160 wide, not 320, so mux has to accept pictures that differ from the
            // clip's size.
            for (unsigned i = 0; i < 100; ++i)
                CHECK(codec.mux(codec_test::gradient(i % 2 == 0 ? 320 : 160, 240, i)) >= 0);
            // Mu-law takes one byte per sample, so 8000 bytes at 8000 Hz are one second.
            std::vector<unsigned char> const second(8000, 0x7F);
            // Position 8000 is one second in, which leaves the first second without sound. The
            // next block has no position and follows on, so the sound ends at 3 s, one second
            // before the pictures.
            CHECK(codec.mux(second.data(), unsigned(second.size()), 8000, audio::AudioClip::Encoding::MLAW, 8000, 0));
            CHECK(codec.mux(second.data(), unsigned(second.size()), 8000, audio::AudioClip::Encoding::MLAW,
                            std::nullopt, 0));
            // Wholly before what is queued, and a stream that does not exist.
            CHECK(!codec.mux(second.data(), 4000, 8000, audio::AudioClip::Encoding::MLAW, 0, 0));
            CHECK(!codec.mux(second.data(), 4000, 8000, audio::AudioClip::Encoding::MLAW, std::nullopt, 1));
            CHECK(codec.finishMuxing(true));

            // Read by libavformat in process and by the ffprobe tool.
            for (bool const tool : {false, true}) {
                std::string const name = std::string(extension) + (tool ? " by ffprobe" : " by libavformat");
                std::string format;
                std::vector<StreamFacts> const facts = tool ? probeWithTool(file, format) : probe(file, format);
                // REQUIRE ends the test here if a reader found nothing, before facts[0] and
                // facts[1] are used.
                REQUIRE CHECK_CASE_EQUAL(name, 2u, facts.size());
                CHECK_CASE(name, format.find(extension == std::string("mkv") ? "matroska" : "mp4") != std::string::npos);
                CHECK_CASE_EQUAL(name, int(AVMEDIA_TYPE_VIDEO), int(facts[0].kind));
                CHECK_CASE(name, std::abs(facts[0].start) < 0.001);
                CHECK_CASE(name, std::abs(facts[0].duration - 4.0) < 0.05);
                CHECK_CASE_EQUAL(name, int(AVMEDIA_TYPE_AUDIO), int(facts[1].kind));
                // The sound starts near 0 although its first samples were placed at 1 s: the hole
                // is part of the stream and not a late start.
                CHECK_CASE(name, std::abs(facts[1].start) < 0.05);
                // Padded with silence to the video's length, in whole frames.
                CHECK_CASE(name, facts[1].duration >= 3.99 && facts[1].duration < 4.1);
            }
        }
    }

    TEST_FIXTURE(CodecFixture, ObserversReceiveTheStreamInBoundedPieces)
    {
        dvrCodec_ffmpeg codec(dvrCodec::ENCODER, dvrCodec::MPEG4);
        PacketCollector collector;
        // Registered before initMuxing so that the opening bytes, checked at the end, cannot be
        // missed.
        codec.addObserver(&collector, DVR_NOTIFY_CHANGED);
        math::Size_template<int> size(320, 240);
        REQUIRE CHECK(codec.initMuxing(dvrCodec::AVI, size, 0, 8000, ""));
        for (unsigned i = 0; i < 25; ++i)
            CHECK(codec.mux(codec_test::gradient(320, 240, i * 3)) > 0);
        CHECK(codec.finishMuxing(true));
        // collector is declared after codec and so destroyed before it; it has to be removed while
        // it still exists.
        codec.removeObserver(&collector, DVR_NOTIFY_CHANGED);
        // More than 10000 bytes in total with no piece above 10000 proves that the stream was
        // split. The check also makes sure there are bytes to compare below.
        REQUIRE CHECK(collector.bytes.size() > 10000);
        CHECK(collector.largest <= 10000);
        CHECK_EQUAL(0, std::memcmp(collector.bytes.data(), "RIFF", 4));
    }

    TEST_FIXTURE(CodecFixture, RefusedStarts)
    {
        dvr::testing::TempFolder folder;
        math::Size_template<int> size(320, 240);
        // The mp4 name is one that MPEG4 is accepted with above, so the refusal here comes from
        // the codec type.
        for (dvrCodec::Type type : {dvrCodec::VP8, dvrCodec::H264}) {
            dvrCodec_ffmpeg other(dvrCodec::ENCODER, type);
            CHECK(!other.initMuxing(dvrCodec::AUTO_FILEFORMAT, size, 0, 8000, folder.file("a.mp4").string()));
            CHECK_EQUAL("", other.getError());
        }
        // The error text tells which step refused: choosing the format, setting it or opening the
        // output.
        struct Case {
            dvrCodec::FileFormat format;
            std::string file;
            char const* error;
        } const cases[] = {
            {dvrCodec::AUTO_FILEFORMAT, "", "Failed to use AUTO_FILEFORMAT."},
            {dvrCodec::MATROSKA, folder.file("missing/folder/a.mkv").string(), "Failed to open output file."},
            {dvrCodec::MATROSKA, "http://127.0.0.1:9/a.mkv", "Failed to open output file."},
            {dvrCodec::UNKNOWN_FILE_FORMAT, folder.file("a.mkv").string(), "Failed to set output format."},
        };
        for (Case const& c : cases) {
            // A new codec for each case, so the error text can only come from this attempt.
            dvrCodec_ffmpeg codec(dvrCodec::ENCODER, dvrCodec::MPEG4);
            CHECK(!codec.initMuxing(c.format, size, 1, 8000, c.file));
            CHECK_EQUAL(c.error, codec.getError());
            // After a refused start the later calls have to report failure as well, mux with -1
            // and finishMuxing with false.
            CHECK_EQUAL(-1, codec.mux(codec_test::gradient(32, 32)));
            CHECK(!codec.finishMuxing(true));
        }
        // A hole longer than the bound is refused rather than filled.
        dvrCodec_ffmpeg codec(dvrCodec::ENCODER, dvrCodec::MPEG4);
        REQUIRE CHECK(codec.initMuxing(dvrCodec::MATROSKA, size, 1, 44100, folder.file("gap.mkv").string()));
        std::vector<unsigned char> const block(800, 0x7F);
        // The position counts samples, so at 8000 Hz it lies one second beyond
        // kMaxAudioGapSeconds. The LL suffix makes the product a 64-bit one.
        CHECK(!codec.mux(block.data(), 800, 8000, audio::AudioClip::Encoding::MLAW,
                         8000LL * (dvrCodec_ffmpeg::kMaxAudioGapSeconds + 1), 0));
        // A refused block does not spoil the clip: it can still be finished, here even without any
        // picture or sound accepted.
        CHECK(codec.finishMuxing(true));
    }
}
