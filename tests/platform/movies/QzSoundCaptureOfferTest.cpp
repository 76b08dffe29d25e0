// What the capture device says it can record, asked without recording: a
// device that takes anything offers stereo, both sample sizes and the common
// rates; a device that is not there offers nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "platform/movies/QzSoundCapture.h"
#include "tests/support/TestTempDir.h"

TEST(QzSoundCaptureOfferTest, DeviceOfferAndMissingDevice) {
    // ALSA finds the user's devices through $HOME/.asoundrc.
    TestTempDir home;
    std::ofstream(home.path() + "/.asoundrc") << "pcm.vp_offer_test { type null }\n";
    const char* oldHome = ::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.path().c_str(), 1);

    QzSoundCapture::SetDeviceName("vp_offer_test");
    const QzSoundInputOffer offer = QzSoundCapture::QueryOffer();
    EXPECT_EQ(offer.channels, 2);
    EXPECT_EQ(offer.sizes, (std::vector<int>{8, 16}));
    EXPECT_LE(offer.lowestRate, 8000);
    EXPECT_GE(offer.highestRate, 44100);

    QzSoundCapture::SetDeviceName("vp_no_such_capture_device");
    const QzSoundInputOffer none = QzSoundCapture::QueryOffer();
    EXPECT_EQ(none.channels, 0);
    EXPECT_TRUE(none.sizes.empty());

    QzSoundCapture::SetDeviceName("default");
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}
