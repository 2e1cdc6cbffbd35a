#include "engine/audio/loudness.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace engine::audio {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAbsoluteGate = -70.0;

struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;
    double step(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two stages of the K weighting at any rate: a shelf of about +4 dB above
// 1.5 kHz (the head's effect) and a high pass near 38 Hz.
std::vector<double> kWeighted(const std::vector<float>& samples, int rate) {
    const double fs = rate;
    double k = std::tan(kPi * 1681.974450955533 / fs);
    const double q1 = 0.7071752369554196, vh = std::pow(10.0, 3.999843853973347 / 20);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q1 + k * k;
    Biquad shelf{(vh + vb * k / q1 + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q1 + k * k) / a0,
                 2 * (k * k - 1) / a0, (1 - k / q1 + k * k) / a0};
    k = std::tan(kPi * 38.13547087602444 / fs);
    const double q2 = 0.5003270373238773;
    a0 = 1 + k / q2 + k * k;
    Biquad highPass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q2 + k * k) / a0};
    std::vector<double> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) out[i] = highPass.step(shelf.step(samples[i]));
    return out;
}

double toLufs(double meanSquare) { return meanSquare > 0 ? -0.691 + 10 * std::log10(meanSquare) : -200.0; }

// Each sample's largest gain that keeps it under `ceiling`, held over `hold`
// samples either side and then averaged over the same width: the average of
// minima that all cover a sample never exceeds that sample's own limit.
std::vector<float> limiterGain(const std::vector<float>& x, float ceiling, std::size_t hold) {
    const std::size_t n = x.size();
    std::vector<float> need(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float a = std::fabs(x[i]);
        need[i] = a > ceiling ? ceiling / a : 1.0f;
    }
    std::vector<float> held(n);
    std::deque<std::size_t> window;  // indices of rising needs: the front is the window's minimum
    for (std::size_t i = 0; i < n + hold; ++i) {
        if (i < n) {
            while (!window.empty() && need[window.back()] >= need[i]) window.pop_back();
            window.push_back(i);
        }
        if (i < hold) continue;
        const std::size_t centre = i - hold;
        while (window.front() + hold < centre) window.pop_front();
        held[centre] = need[window.front()];
    }
    std::vector<double> sum(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) sum[i + 1] = sum[i] + held[i];
    std::vector<float> gain(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t lo = i >= hold ? i - hold : 0, hi = std::min(n, i + hold + 1);
        gain[i] = static_cast<float>((sum[hi] - sum[lo]) / static_cast<double>(hi - lo));
    }
    return gain;
}

}  // namespace

double integratedLoudness(const std::vector<float>& samples, int rate) {
    if (samples.empty() || rate <= 0) return toLufs(0);
    const std::vector<double> y = kWeighted(samples, rate);
    std::vector<double> squares(y.size() + 1, 0.0);
    for (std::size_t i = 0; i < y.size(); ++i) squares[i + 1] = squares[i] + y[i] * y[i];
    const auto block = static_cast<std::size_t>(0.4 * rate), step = static_cast<std::size_t>(0.1 * rate);
    std::vector<double> blocks;  // mean squares
    if (y.size() < block)
        blocks.push_back(squares.back() / static_cast<double>(y.size()));
    else
        for (std::size_t start = 0; start + block <= y.size(); start += step)
            blocks.push_back((squares[start + block] - squares[start]) / static_cast<double>(block));
    auto gatedMean = [&](double gate) {
        double total = 0;
        int count = 0;
        for (double b : blocks)
            if (toLufs(b) > gate) total += b, ++count;
        return count ? total / count : 0.0;
    };
    const double ungated = gatedMean(kAbsoluteGate);
    if (ungated <= 0) return toLufs(0);
    return toLufs(gatedMean(std::max(kAbsoluteGate, toLufs(ungated) - 10)));
}

double peakDb(const std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak > 0 ? 20 * std::log10(static_cast<double>(peak)) : -200.0;
}

void normaliseLoudness(std::vector<float>& samples, int rate, double lufs, double ceilingDb) {
    const auto ceiling = static_cast<float>(std::pow(10.0, ceilingDb / 20));
    const auto hold = static_cast<std::size_t>(0.005 * rate);
    // The limiter takes a little loudness off each time; a few rounds of making it up settle within 0.05 LU.
    for (int round = 0; round < 6; ++round) {
        const double measured = integratedLoudness(samples, rate);
        if (measured <= kAbsoluteGate) return;
        if (std::fabs(measured - lufs) < 0.05) return;
        const auto gain = static_cast<float>(std::pow(10.0, (lufs - measured) / 20));
        for (float& s : samples) s *= gain;
        const std::vector<float> limit = limiterGain(samples, ceiling, hold);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] *= limit[i];
    }
}

}  // namespace engine::audio
