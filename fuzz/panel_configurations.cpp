// Fuzzes the fire-alarm panel's configuration file parser on uploaded text for a unit the input
// names. Whatever the text, every record it keeps is of that unit, in range, with a device id, zone
// address and device address, and each device holds records of its own id only.
#include "fieldio/mervica_config.h"
#include "fuzz_check.h"
#include "fuzz_init.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    int const unit = input.ConsumeIntegralInRange<int>(-1, 31);
    std::string const text = input.ConsumeRemainingBytesAsString();
    std::vector<MervicaDevice> devices;
    parseMervicaConfig(text, devices, unit);
    for (MervicaDevice const& device : devices) {
        FUZZ_CHECK(!device.m_data.empty());
        for (MervicaData const& record : device.m_data) {
            FUZZ_CHECK(record.device_id == device.getDeviceId() && record.device_id != -1);
            FUZZ_CHECK(record.unit_id == unit && verifyMervicaData(record));
            FUZZ_CHECK(record.zone_address != -1 && record.device_address != -1);
        }
    }
    return 0;
}
