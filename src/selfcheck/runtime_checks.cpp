// The built-in check cases of the runtime's own units: per-thread slots, hex decoding and bit
// reversal, statistics, QR code pictures and dynamic buffers. They run before the general check
// groups.
#include "runtime/dynamic_buffer.h"
#include "runtime/hex_tools.h"
#include "runtime/qr_generator.h"
#include "runtime/statistic.h"
#include "runtime/tls.h"
#include "selfcheck/self_check_registry.h"

#include <wx/string.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr dvr::SelfCheckGroup kTLSChecks{"internal/TLS", 0};
constexpr dvr::SelfCheckGroup kHexToolsChecks{"internal/HexTools", 0};
constexpr dvr::SelfCheckGroup kStatisticChecks{"internal/Statistic", 0};
constexpr dvr::SelfCheckGroup kQRGeneratorChecks{"internal/QRGenerator", 0};
constexpr dvr::SelfCheckGroup kDynamicBufferChecks{"internal/DynamicBuffer", 0};

// A value holder that counts its live instances, so that a check can see them destroyed.
template <typename T> struct Container {
    static inline int live = 0;

    Container() : val() { ++live; }
    explicit Container(T value) : val(value) { ++live; }
    Container(Container const& other) : val(other.val) { ++live; }
    Container& operator=(Container const&) = default;
    ~Container() { --live; }

    T val;
};

// The bytes of a buffer up to its size, as text.
std::string contents(dvrDynamicBuffer<char> const& buffer)
{
    return buffer.getBuffer() == nullptr ? std::string() : std::string(buffer.getBuffer(), buffer.getSize());
}

} // namespace

DVR_SELF_CHECK(kTLSChecks, TLS)
{
    int const liveBefore = Container<int>::live;
    auto* tls = new dvr::TLS<Container<int>>(Container<int>(5));
    CHECK_EQUAL(5, (**tls).val);
    CHECK_EQUAL(5, (*tls)->val);
    CHECK(&**tls == (*tls).operator->());

    (*tls)->val = 6;
    CHECK_EQUAL(6, (**tls).val);
    CHECK_EQUAL(6, (*tls)->val);
    (**tls).val = 7;
    CHECK_EQUAL(7, (**tls).val);
    CHECK_EQUAL(7, (*tls)->val);

    delete tls;
    CHECK_EQUAL(liveBefore, Container<int>::live);
}

DVR_SELF_CHECK(kHexToolsChecks, hexdecode_EvenLengthValidStrings)
{
    unsigned char const expected[4] = {0x50, 0xAA, 0xB0, 0xF2};
    unsigned char buffer[16] = {};
    CHECK_EQUAL(4, dvr::hexdecode("50AAB0F2", buffer, 16));
    CHECK_ARRAY_EQUAL(expected, buffer, 4);

    unsigned char lower[16] = {};
    CHECK_EQUAL(4, dvr::hexdecode("50aab0f2", lower, 16));
    CHECK_ARRAY_EQUAL(expected, lower, 4);
}

DVR_SELF_CHECK(kHexToolsChecks, bitflip_ExtremeValues)
{
    CHECK_EQUAL(0x00, dvr::bitflip(0x00));
    CHECK_EQUAL(0x01, dvr::bitflip(0x80));
    CHECK_EQUAL(0xFF, dvr::bitflip(0xFF));
}

DVR_SELF_CHECK(kStatisticChecks, Test_Statistic)
{
    dvr::Statistic statistic("Test statistic", "unit", 5);
    CHECK_EQUAL(5, statistic.get());
    CHECK_EQUAL(5, static_cast<dvr::Statistic::ValType>(statistic));
    CHECK_EQUAL(std::string("Test statistic"), statistic.getName().getUTF8());
    CHECK_EQUAL(std::string("unit"), statistic.getUnit().getUTF8());

    statistic += 2;
    CHECK_EQUAL(7, statistic.get());
    statistic -= 3;
    CHECK_EQUAL(4, statistic.get());
    statistic = 8;
    CHECK_EQUAL(8, statistic.get());
}

DVR_SELF_CHECK(kQRGeneratorChecks, generateQRCode_emptyInput)
{
    CHECK_EQUAL(0u, generateQRCode(wxString(), 6).width);
}

DVR_SELF_CHECK(kQRGeneratorChecks, generateQRCode)
{
    dvr::QRPicture const picture = generateQRCode(wxString("z"), 1);
    CHECK_EQUAL(22u, picture.width);
    CHECK_EQUAL(22u, picture.height);
    CHECK(picture.pixels.size() >= 40);
    if (picture.pixels.size() < 40)
        return;
    auto const& bytes = picture.pixels;
    // The top-left pixel is opaque black.
    CHECK_EQUAL(0, bytes[0]);
    CHECK_EQUAL(0, bytes[1]);
    CHECK_EQUAL(0, bytes[2]);
    CHECK_EQUAL(255, bytes[3]);
    CHECK_EQUAL(0, bytes[4]);
    CHECK_EQUAL(0, bytes[5]);
    CHECK_EQUAL(0, bytes[24]);
    // The alpha bytes of the seventh and the tenth pixel of the first row.
    CHECK_EQUAL(255, bytes[27]);
    CHECK_EQUAL(255, bytes[39]);
}

DVR_SELF_CHECK(kDynamicBufferChecks, DynamicBuffer_creation)
{
    dvrDynamicBuffer<char> const empty;
    CHECK_EQUAL(0u, empty.getCapacity());
    CHECK_EQUAL(0u, empty.getSize());

    dvrDynamicBuffer<char> filled(100);
    CHECK(filled.getCapacity() >= 100 && filled.getCapacity() < 200);
    CHECK_EQUAL(0u, filled.getSize());

    auto* block = static_cast<char*>(std::malloc(16));
    CHECK(block != nullptr);
    if (block != nullptr) {
        std::memcpy(block, "Tomaatti", 9);
        dvrDynamicBuffer<char> adopted(block, 16, 9);
        CHECK(adopted.getBuffer() == block);
        CHECK_EQUAL("Tomaatti", adopted.getBuffer());
        CHECK_EQUAL(16u, adopted.getCapacity());
        CHECK_EQUAL(9u, adopted.getSize());
    }

    filled.append("Banaani", 8);
    CHECK_EQUAL(8u, filled.getSize());
    CHECK_EQUAL(std::string("Banaani", 8), contents(filled));

    dvrDynamicBuffer<char> copy(filled);
    CHECK_EQUAL(8u, copy.getSize());
    CHECK_EQUAL(std::string("Banaani", 8), contents(copy));
    dvrDynamicBuffer<char> assigned(1024);
    assigned = copy;
    CHECK_EQUAL(8u, copy.getSize());
    CHECK_EQUAL(std::string("Banaani", 8), contents(copy));
    CHECK_EQUAL(8u, assigned.getSize());
    CHECK_EQUAL(std::string("Banaani", 8), contents(assigned));

    dvrDynamicBuffer<char> moved(std::move(filled));
    CHECK_EQUAL(8u, moved.getSize());
    CHECK_EQUAL(std::string("Banaani", 8), contents(moved));
    CHECK_EQUAL(0u, filled.getSize()); // NOLINT(bugprone-use-after-move): moving leaves it empty
    CHECK_EQUAL(8u, copy.getSize());

    dvrDynamicBuffer<char> moveAssigned(1024);
    moveAssigned = std::move(copy);
    CHECK_EQUAL(8u, moveAssigned.getSize());
    CHECK_EQUAL(std::string("Banaani", 8), contents(moveAssigned));
    CHECK_EQUAL(0u, copy.getSize()); // NOLINT(bugprone-use-after-move): moving leaves it empty
}
