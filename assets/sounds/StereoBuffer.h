#pragma once

// The floating-point stereo signal each cue is synthesised into, and the finishing steps
// (DC removal, level, edge fades) that every cue goes through before it is written.

#include <cstddef>
#include <span>
#include <vector>

namespace soundgen {

constexpr int kSampleRate = 44100;

inline std::size_t framesFor(double seconds)
{
    return static_cast<std::size_t>(seconds * kSampleRate + 0.5);
}

class StereoBuffer {
public:
    explicit StereoBuffer(double seconds);

    std::size_t frames() const { return m_left.size(); }
    double seconds() const { return static_cast<double>(frames()) / kSampleRate; }

    std::vector<double>& left() { return m_left; }
    std::vector<double>& right() { return m_right; }
    const std::vector<double>& left() const { return m_left; }
    const std::vector<double>& right() const { return m_right; }

    // Mixes a mono sound in at `startFrame`, placed by constant-power panning
    // (pan -1 is hard left, +1 hard right). Whatever runs past the end is dropped.
    void addPanned(std::size_t startFrame, std::span<const double> mono, double gain, double pan);

    double peak() const;

    // A 20 Hz high-pass followed by subtracting what mean is left, so no cue carries an
    // offset into the mixer.
    void removeDc();

    void scaleToPeakDb(double dbfs);
    // Rounds off the few loudest peaks: with the peak taken as 1, levels up to `knee` pass
    // unchanged and those above bend smoothly towards 1. Dense sounds then reach the level
    // their body deserves without a stray peak setting it.
    void softLimit(double knee);
    void fadeIn(double seconds);
    void fadeOut(double seconds);

    // Removes DC, sets the peak level and fades both edges: the common last step.
    void finish(double peakDbfs, double fadeInSeconds, double fadeOutSeconds);

private:
    std::vector<double> m_left;
    std::vector<double> m_right;
};

} // namespace soundgen
