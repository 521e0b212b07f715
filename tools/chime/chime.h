#pragma once
// The greeting sound of the reminder, ravelot.wav, made by our own synthesis: three soft bell
// strokes rising G5, C6, E6. The same bytes on every build, so the installers, the demo folder and
// the Windows package all carry one sound.

#include <cstdint>
#include <vector>

namespace chime {

inline constexpr std::uint32_t kSampleRate = 22050;  // mono, 16-bit PCM

// The whole file: a RIFF/WAVE header and the samples.
std::vector<std::uint8_t> ravelot_wav();

}  // namespace chime
