#include "chime.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace chime {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSeconds = 1.6;

struct Stroke {
    double start;      // seconds
    double frequency;  // Hz
    double gain;
};

// A bell stroke is a few partials, the higher ones dying first; the slightly stretched fourth
// partial gives the metallic shimmer a pure sine lacks.
struct Partial {
    double ratio;
    double gain;
    double decay;  // seconds for the partial to fall to 1/e
};

constexpr Stroke kStrokes[] = {
    {0.00, 783.99, 0.80},   // G5
    {0.13, 1046.50, 0.75},  // C6
    {0.26, 1318.51, 0.70},  // E6
};

constexpr Partial kPartials[] = {
    {1.00, 1.00, 0.42},
    {2.00, 0.30, 0.22},
    {3.00, 0.10, 0.12},
    {4.16, 0.05, 0.08},
};

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void tag(std::vector<std::uint8_t>& out, std::string_view four) {
    for (char c : four) out.push_back(static_cast<std::uint8_t>(c));
}

}  // namespace

std::vector<std::uint8_t> ravelot_wav() {
    const auto count = static_cast<std::size_t>(kSeconds * kSampleRate);
    std::vector<double> mix(count, 0.0);
    for (const Stroke& s : kStrokes) {
        const auto first = static_cast<std::size_t>(s.start * kSampleRate);
        for (std::size_t i = first; i < count; ++i) {
            const double t = static_cast<double>(i - first) / kSampleRate;
            // A 4 ms rise: a stroke that starts at full height clicks.
            const double attack = std::min(1.0, t / 0.004);
            double v = 0.0;
            for (const Partial& p : kPartials) {
                v += p.gain * std::exp(-t / p.decay) *
                     std::sin(2.0 * kPi * s.frequency * p.ratio * t);
            }
            mix[i] += s.gain * attack * v;
        }
    }
    // The tail fades to silence over the last 0.2 s, so the file ends without a click too.
    const auto fade = static_cast<std::size_t>(0.2 * kSampleRate);
    for (std::size_t k = 0; k < fade; ++k) {
        mix[count - 1 - k] *= static_cast<double>(k) / static_cast<double>(fade);
    }
    double peak = 0.0;
    for (double v : mix) peak = std::max(peak, std::fabs(v));
    const double scale = peak > 0.0 ? 0.6 * 32767.0 / peak : 0.0;

    const auto data_bytes = static_cast<std::uint32_t>(count * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + data_bytes);
    tag(out, "RIFF");
    put32(out, 36 + data_bytes);
    tag(out, "WAVE");
    tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kSampleRate);
    put32(out, kSampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    tag(out, "data");
    put32(out, data_bytes);
    for (double v : mix) {
        const long sample = std::lround(v * scale);
        put16(out, static_cast<std::uint32_t>(static_cast<std::uint16_t>(
                       static_cast<std::int16_t>(std::clamp(sample, -32768L, 32767L)))));
    }
    return out;
}

}  // namespace chime
