/*
 * Checks the sound that chime::ravelot_wav() builds in memory: its 44-byte header field by field,
 * then the level of its samples, then that two calls give equal bytes. The helpers read
 * little-endian numbers straight from the buffer without checking its length.
 */
#include "chime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}
// Sample 3 starts at byte 44 + 6 = 50. The cast to 16 signed bits restores the sign: bytes FF FF
// read as 65535 and become -1.
int sample(const std::vector<std::uint8_t>& b, std::size_t i) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16(b, 44 + 2 * i)));
}

TEST(Chime, IsAPlainPcmWaveEveryPlayerReads) {
    const auto w = chime::ravelot_wav();
    // Must stop the test on failure, as the reads below go up to byte 43.
    ASSERT_GE(w.size(), 44u);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    EXPECT_EQ(u32(w, 4), w.size() - 8);
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(w, 16), 16u);
    EXPECT_EQ(u16(w, 20), 1u);  // PCM
    EXPECT_EQ(u16(w, 22), 1u);  // mono
    EXPECT_EQ(u32(w, 24), chime::kSampleRate);
    EXPECT_EQ(u32(w, 28), chime::kSampleRate * 2);
    EXPECT_EQ(u16(w, 32), 2u);
    EXPECT_EQ(u16(w, 34), 16u);
    EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
    EXPECT_EQ(u32(w, 40), w.size() - 44);
}

TEST(Chime, IsShortLoudEnoughAndNeitherClipsNorClicks) {
    const auto w = chime::ravelot_wav();
    const std::size_t n = (w.size() - 44) / 2;
    const double seconds = static_cast<double>(n) / chime::kSampleRate;
    EXPECT_GT(seconds, 0.8);
    EXPECT_LT(seconds, 2.5);
    int peak = 0;
    for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(sample(w, i)));
    EXPECT_GT(peak, 12000);  // heard over a desktop's other sounds
    EXPECT_LT(peak, 32000);  // headroom: no clipping
    // Starting at zero and ending close to it avoids the sudden jump that is heard as a click.
    EXPECT_EQ(sample(w, 0), 0);
    EXPECT_LT(std::abs(sample(w, n - 1)), 50);
}

TEST(Chime, EveryBuildMakesTheSameBytes) { EXPECT_EQ(chime::ravelot_wav(), chime::ravelot_wav()); }

}  // namespace
