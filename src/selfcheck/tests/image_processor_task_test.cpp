// The image processing task: scaling into a box, halving with conversion, and switching modes.
#include "image/tests/picture_settings.h"
#include "selfcheck/image_processor_task.h"

#include "image/image_settings.h"
#include "runtime/service.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>

namespace {

// Picture settings without global settings, and a grey 704 x 576 YUV 4:2:0 picture.
struct TaskFixture {
    TaskFixture()
    {
        // Goes by line size times plane height, so the whole of each line is filled, including any
        // bytes past the picture's width.
        for (unsigned plane = 0; plane < 3; ++plane)
            std::memset(const_cast<std::uint8_t*>(source.getPlane(plane)), 128,
                        static_cast<std::size_t>(source.getLinesize(plane) * source.getPlaneHeight(plane)));
    }
    // Declared before the picture, so the settings are in place when it is built and are removed
    // only after it is destroyed.
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> settings;
    dvrImage const source{704, 576, dvr::YUV420P, std::nullopt, 1};
};

} // namespace

SUITE(ImageProcessorTask)
{
    TEST_FIXTURE(TaskFixture, ScalingFitsTheSourceProportionsIntoTheBox)
    {
        dvrImageProcessorTask task(1);
        // The width sets the scale: 352 / 704 is 0.5 and 352 / 576 about 0.61, and the smaller one
        // gives 352 x 288. Without a requested format the source's is kept.
        task.setParameters(source, 352, 352, std::nullopt, false);
        task.execute();
        CHECK_EQUAL(352u, task.picture().getWidth());
        CHECK_EQUAL(288u, task.picture().getHeight());
        CHECK_EQUAL(dvr::YUV420P, task.picture().getPixelFormat());
    }

    TEST_FIXTURE(TaskFixture, HalvingAfterScalingOnlyHalvesAndConverts)
    {
        dvrImageProcessorTask task(1);
        task.setParameters(source, 100, 100, dvr::RGB32, false);
        // The later call replaces the earlier one. Two halvings take 704 x 576 to 176 x 144, and a
        // third would give 88 x 72, smaller than the box. Fitting into 150 x 100 would have given
        // a height of 100.
        task.setParameters(source, 150, 100, dvr::RGB32, true);
        task.execute();
        CHECK_EQUAL(176u, task.picture().getWidth());
        CHECK_EQUAL(144u, task.picture().getHeight());
        CHECK_EQUAL(dvr::RGB32, task.picture().getPixelFormat());
    }

    TEST_FIXTURE(TaskFixture, ScalingAfterHalvingForgetsTheHalvingAndFormat)
    {
        dvrImageProcessorTask task(1);
        task.setParameters(source, 100, 100, dvr::RGB32, true);
        // The empty format has to clear the RGB32 of the call before, so the picture stays YUV420P
        // at full size.
        task.setParameters(source, 704, 576, std::nullopt, false);
        task.execute();
        CHECK_EQUAL(704u, task.picture().getWidth());
        CHECK_EQUAL(dvr::YUV420P, task.picture().getPixelFormat());
    }

    TEST_FIXTURE(TaskFixture, WithoutParametersThePictureStays)
    {
        dvrImageProcessorTask task(1);
        // Running without parameters is allowed and leaves the picture as the constructor made it,
        // which is not a valid one.
        task.execute();
        CHECK(!task.picture().isOk());
    }
}
