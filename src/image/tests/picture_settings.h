// The picture settings of tests, benchmarks and fuzz harnesses: none at all, as in a program before
// start-up made the global settings, or a set holding only "directdecoding".
#pragma once

#include "image/image_settings.h"
#include "objects/setting_set.h"
#include "runtime/service.h"

#include <memory>

namespace image_test {

class PictureSettings : public dvr::ImageSettings {
public:
    // No global settings: area averaging, halving on, frames decoded into their own memory.
    PictureSettings() = default;

    explicit PictureSettings(bool directDecoding) : m_settings(std::make_unique<dvrSettingSet>())
    {
        m_settings->addHidden(dvr::UString("directdecoding"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        m_settings->setIn(dvr::UString("directdecoding"), directDecoding ? 1 : 0);
    }

    dvrSettingSet const* globalSettings() override { return m_settings.get(); }

private:
    std::unique_ptr<dvrSettingSet> m_settings;
};

} // namespace image_test
