#pragma once
// Loudness as the ear weighs it (K-weighted, gated, in LUFS) and the levelling
// of a clip to a loudness with its peaks kept under a ceiling, so that clips
// made at different strengths play at one level.
#include <vector>

namespace engine::audio {

// Integrated loudness of mono samples at `rate`: K-weighted mean square in
// 400 ms blocks (75 % overlap), blocks under -70 LUFS and those 10 LU under
// the mean left out. A clip shorter than one block is measured as one block
// of its own length. Silence gives -70 or less.
double integratedLoudness(const std::vector<float>& samples, int rate);

// The highest absolute sample, in dB of full scale.
double peakDb(const std::vector<float>& samples);

// Scales `samples` to `lufs`; where that would lift a peak above `ceilingDb`,
// a look-ahead limiter lowers the gain over a few milliseconds around it (and
// the level is made up again, so the loudness stays on target when it can).
// A silent clip is left as it is.
void normaliseLoudness(std::vector<float>& samples, int rate, double lufs, double ceilingDb);

}  // namespace engine::audio
