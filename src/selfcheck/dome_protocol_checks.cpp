// Built-in check cases of the serial dome protocols: the frames of Pelco-D, Pelco-P, American Dynamics
// and JVC written to a port that keeps them, byte for byte.
#include "selfcheck/self_check_registry.h"
#include "serial/dome_ad.h"
#include "serial/dome_jvc.h"
#include "serial/dome_pelco.h"
#include "serial/serial_port.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

constexpr dvr::SelfCheckGroup kDomeProtocolChecks{"tests/DomeProtocolTest", 5};

// Keeps every byte written, at most 2047; never delivers one.
class MySerialPort : public dvr::SerialPort {
public:
    dvr::UString getName() const override { return dvr::US("test"); }

    void reset()
    {
        outPtr = 0;
        std::memset(output, 0, sizeof output);
    }

    char output[2048] = {};
    std::uint32_t outPtr = 0;

protected:
    int doRecvData(unsigned char*, unsigned) override { return 0; }
    int doSendData(unsigned char const* data, unsigned length) override
    {
        if (outPtr + length >= sizeof output)
            return -1;
        std::memcpy(output + outPtr, data, length);
        outPtr += length;
        return static_cast<int>(length);
    }
};

struct Step {
    int argument;
    std::vector<std::uint8_t> bytes;
};

// Resets the port, calls the operation with the step's argument, and checks the count and the bytes.
void checkSteps(UnitTest::TestResults& results, UnitTest::TestDetails const& details, MySerialPort& port,
                std::function<void(int)> const& operation, std::initializer_list<Step> steps)
{
    for (Step const& step : steps) {
        port.reset();
        operation(step.argument);
        UnitTest::CheckEqual(results, step.bytes.size(), static_cast<std::size_t>(port.outPtr), details);
        UnitTest::CheckArrayEqual(results, step.bytes.data(), reinterpret_cast<std::uint8_t const*>(port.output),
                                  static_cast<int>(step.bytes.size()), details);
    }
}

void checkAux(UnitTest::TestResults& results, UnitTest::TestDetails const& details, char dialect,
              std::initializer_list<std::vector<std::uint8_t>> expected)
{
    MySerialPort port;
    dvrDome_Pelco dome(&port, dialect);
    dome.setAddress(1);
    port.reset();
    for (char const* text : {"aux", "aux 1", "aux 1 blabla", "aux 0 set", "aux 0 clear", "aux 9 set", "aux 9 clear"}) {
        dome.special(dvr::UString::fromUTF8(text));
        UnitTest::CheckEqual(results, 0u, port.outPtr, details);
    }
    char const* const texts[] = {"aux 1 set", "aux 8 set", "aux 1 clear", "aux 8 clear"};
    std::size_t index = 0;
    for (std::vector<std::uint8_t> const& bytes : expected) {
        port.reset();
        dome.special(dvr::UString::fromUTF8(texts[index++]));
        UnitTest::CheckEqual(results, bytes.size(), static_cast<std::size_t>(port.outPtr), details);
        UnitTest::CheckArrayEqual(results, bytes.data(), reinterpret_cast<std::uint8_t const*>(port.output),
                                  static_cast<int>(bytes.size()), details);
    }
}

UnitTest::TestDetails here(UnitTest::TestDetails const& details, int line)
{
    return UnitTest::TestDetails(details, line);
}

class JVCDomeTestFixture {
public:
    JVCDomeTestFixture() = default;
    MySerialPort m_sp;
    dvr::Dome_JVC m_dome{&m_sp};
};

} // namespace

#define DOME_CHECK_DETAILS here(m_details, __LINE__)
#define DOME_RESULTS (*UnitTest::CurrentTest::Results())

DVR_SELF_CHECK(kDomeProtocolChecks, DomeTestPelcoD_PanTiltZoom)
{
    MySerialPort port;
    dvrDome_Pelco dome(&port, 'D');
    dome.setAddress(1);
    checkSteps(DOME_RESULTS, DOME_CHECK_DETAILS, port, [&](int v) { dome.pan_tilt_zoom(v, v, v); },
               {{123, {0xFF, 0x01, 0x00, 0x32, 0x3F, 0x3F, 0xB1}},
                {100, {0xFF, 0x01, 0x00, 0x32, 0x3F, 0x3F, 0xB1}},
                {35, {0xFF, 0x01, 0x00, 0x32, 0x16, 0x16, 0x5F}},
                {0, {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}},
                {-100, {0xFF, 0x01, 0x00, 0x4C, 0x3F, 0x3F, 0xCB}},
                {-283, {0xFF, 0x01, 0x00, 0x4C, 0x3F, 0x3F, 0xCB}}});
}

DVR_SELF_CHECK(kDomeProtocolChecks, DomeTestPelcoD_Iris)
{
    MySerialPort port;
    dvrDome_Pelco dome(&port, 'D');
    dome.setAddress(1);
    checkSteps(DOME_RESULTS, DOME_CHECK_DETAILS, port, [&](int v) { dome.iris(v); },
               {{111, {0xFF, 0x01, 0x02, 0x00, 0x00, 0x00, 0x03}},
                {1, {0xFF, 0x01, 0x02, 0x00, 0x00, 0x00, 0x03}},
                {0, {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}},
                {-1, {0xFF, 0x01, 0x04, 0x00, 0x00, 0x00, 0x05}},
                {-111, {0xFF, 0x01, 0x04, 0x00, 0x00, 0x00, 0x05}}});
}

DVR_SELF_CHECK(kDomeProtocolChecks, DomeTestPelcoD_Focus)
{
    MySerialPort port;
    dvrDome_Pelco dome(&port, 'D');
    dome.setAddress(1);
    checkSteps(DOME_RESULTS, DOME_CHECK_DETAILS, port, [&](int v) { dome.focus(v); },
               {{111, {0xFF, 0x01, 0x00, 0x80, 0x00, 0x00, 0x81}},
                {1, {0xFF, 0x01, 0x00, 0x80, 0x00, 0x00, 0x81}},
                {0, {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}},
                {-1, {0xFF, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02}},
                {-111, {0xFF, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02}}});
}

DVR_SELF_CHECK(kDomeProtocolChecks, DomeTestPelcoP_Iris)
{
    MySerialPort port;
    dvrDome_Pelco dome(&port, 'P');
    dome.setAddress(1);
    checkSteps(DOME_RESULTS, DOME_CHECK_DETAILS, port, [&](int v) { dome.iris(v); },
               {{111, {0xA0, 0x00, 0x04, 0x00, 0x00, 0x00, 0xAF, 0x0B}},
                {1, {0xA0, 0x00, 0x04, 0x00, 0x00, 0x00, 0xAF, 0x0B}},
                {0, {0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAF, 0x0F}},
                {-1, {0xA0, 0x00, 0x08, 0x00, 0x00, 0x00, 0xAF, 0x07}},
                {-111, {0xA0, 0x00, 0x08, 0x00, 0x00, 0x00, 0xAF, 0x07}}});
}

DVR_SELF_CHECK(kDomeProtocolChecks, DomeTestPelcoP_Focus)
{
    MySerialPort port;
    dvrDome_Pelco dome(&port, 'P');
    dome.setAddress(1);
    checkSteps(DOME_RESULTS, DOME_CHECK_DETAILS, port, [&](int v) { dome.focus(v); },
               {{111, {0xA0, 0x00, 0x01, 0x00, 0x00, 0x00, 0xAF, 0x0E}},
                {1, {0xA0, 0x00, 0x01, 0x00, 0x00, 0x00, 0xAF, 0x0E}},
                {0, {0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAF, 0x0F}},
                {-1, {0xA0, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAF, 0x0D}},
                {-111, {0xA0, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAF, 0x0D}}});
}

DVR_SELF_CHECK(kDomeProtocolChecks, DomeTestPelcoP_PanTiltZoom)
{
    MySerialPort port;
    dvrDome_Pelco dome(&port, 'P');
    dome.setAddress(1);
    checkSteps(DOME_RESULTS, DOME_CHECK_DETAILS, port, [&](int v) { dome.pan_tilt_zoom(v, v, v); },
               {{123, {0xA0, 0x00, 0x00, 0x32, 0x3F, 0x3F, 0xAF, 0x3D}},
                {100, {0xA0, 0x00, 0x00, 0x32, 0x3F, 0x3F, 0xAF, 0x3D}},
                {35, {0xA0, 0x00, 0x00, 0x32, 0x16, 0x16, 0xAF, 0x3D}},
                {0, {0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAF, 0x0F}},
                {-100, {0xA0, 0x00, 0x00, 0x4C, 0x3F, 0x3F, 0xAF, 0x43}},
                {-283, {0xA0, 0x00, 0x00, 0x4C, 0x3F, 0x3F, 0xAF, 0x43}}});
}

DVR_SELF_CHECK(kDomeProtocolChecks, DomeTestPelcoP_aux)
{
    checkAux(DOME_RESULTS, DOME_CHECK_DETAILS, 'P',
             {{0xA0, 0x00, 0x00, 0x09, 0x00, 0x01, 0xAF, 0x07},
              {0xA0, 0x00, 0x00, 0x09, 0x00, 0x08, 0xAF, 0x0E},
              {0xA0, 0x00, 0x00, 0x0B, 0x00, 0x01, 0xAF, 0x05},
              {0xA0, 0x00, 0x00, 0x0B, 0x00, 0x08, 0xAF, 0x0C}});
}

DVR_SELF_CHECK(kDomeProtocolChecks, DomeTestPelcoD_aux)
{
    checkAux(DOME_RESULTS, DOME_CHECK_DETAILS, 'D',
             {{0xFF, 0x01, 0x00, 0x09, 0x00, 0x01, 0x0B},
              {0xFF, 0x01, 0x00, 0x09, 0x00, 0x08, 0x12},
              {0xFF, 0x01, 0x00, 0x0B, 0x00, 0x01, 0x0D},
              {0xFF, 0x01, 0x00, 0x0B, 0x00, 0x08, 0x14}});
}

DVR_SELF_CHECK(kDomeProtocolChecks, DomeTestAD_Zoom)
{
    MySerialPort port;
    dvr::Dome_AD dome(&port, false);
    dome.setAddress(1);
    checkSteps(DOME_RESULTS, DOME_CHECK_DETAILS, port, [&](int v) { dome.zoom(v); },
               {{42, {0x01, 0x8A, 0x75}}, {-57, {0x01, 0x8C, 0x73, 0x01, 0x8B, 0x74}}});
}

DVR_SELF_CHECK(kDomeProtocolChecks, DomeTestAD_Pan)
{
    MySerialPort port;
    dvr::Dome_AD dome(&port, false);
    dome.setAddress(1);
    checkSteps(DOME_RESULTS, DOME_CHECK_DETAILS, port, [&](int v) { dome.pan(v); },
               {{123, {0x01, 0xC0, 0x82, 0x64, 0x59}},
                {100, {0x01, 0xC0, 0x82, 0x64, 0x59}},
                {35, {0x01, 0xC0, 0x82, 0x23, 0x9A}},
                {0, {0x01, 0x83, 0x7C, 0x01, 0x83, 0x7C}},
                {-100, {0x01, 0xC0, 0x81, 0x64, 0x5A}},
                {-283, {0x01, 0xC0, 0x81, 0x64, 0x5A}}});
}

DVR_SELF_CHECK(kDomeProtocolChecks, DomeTestAD_Tilt)
{
    MySerialPort port;
    dvr::Dome_AD dome(&port, false);
    dome.setAddress(1);
    checkSteps(DOME_RESULTS, DOME_CHECK_DETAILS, port, [&](int v) { dome.tilt(v); },
               {{123, {0x01, 0xC0, 0x84, 0x64, 0x57}},
                {100, {0x01, 0xC0, 0x84, 0x64, 0x57}},
                {35, {0x01, 0xC0, 0x84, 0x23, 0x98}},
                {0, {0x01, 0x86, 0x79, 0x01, 0x86, 0x79}},
                {-100, {0x01, 0xC0, 0x85, 0x64, 0x56}},
                {-283, {0x01, 0xC0, 0x85, 0x64, 0x56}}});
}

DVR_SELF_CHECK_FIXTURE(kDomeProtocolChecks, JVCDomeTestFixture, DomeTestJVC_Zoom)
{
    m_dome.setAddress(5);
    checkSteps(DOME_RESULTS, DOME_CHECK_DETAILS, m_sp, [&](int v) { m_dome.zoom(v); },
               {{0, {0xB1, 0x01, 0x05, 0x82, 0x45, 0x0E}},
                {1, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x0C, 0x00}},
                {20, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x0C, 0x00}},
                {60, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x0C, 0x02}},
                {100, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x0C, 0x03}},
                {-1, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x0D, 0x00}},
                {-20, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x0D, 0x00}},
                {-60, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x0D, 0x02}},
                {-100, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x0D, 0x03}}});
}

DVR_SELF_CHECK_FIXTURE(kDomeProtocolChecks, JVCDomeTestFixture, DomeTestJVC_Pan)
{
    m_dome.setAddress(5);
    checkSteps(DOME_RESULTS, DOME_CHECK_DETAILS, m_sp, [&](int v) { m_dome.pan(v); },
               {{0, {0xB1, 0x01, 0x05, 0x82, 0x45, 0x02}},
                {1, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x00, 0x10}},
                {20, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x00, 0x13}},
                {60, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x00, 0x19}},
                {100, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x00, 0x1F}},
                {-1, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x01, 0x10}},
                {-20, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x01, 0x13}},
                {-60, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x01, 0x19}},
                {-100, {0xB1, 0x01, 0x05, 0x83, 0x45, 0x01, 0x1F}}});
}
