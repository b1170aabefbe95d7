/*
 * Sounds are mixed into two channels of equal length as plain doubles, free to exceed 1 until a
 * gain is applied. The level steps measure the peak over both channels and treat them alike, which
 * keeps the stereo balance.
 */
#include "StereoBuffer.h"

#include "Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace soundgen {

StereoBuffer::StereoBuffer(double seconds)
    : m_left(framesFor(seconds), 0.0)
    , m_right(framesFor(seconds), 0.0)
{
}

void StereoBuffer::addPanned(std::size_t startFrame, std::span<const double> mono, double gain, double pan)
{
    // Maps pan from -1..1 to an angle from 0 to a quarter turn, so the squares of the two gains
    // add up to the square of the gain. In the centre each side gets about 0.707 of it.
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
    const double leftGain = gain * std::cos(angle);
    const double rightGain = gain * std::sin(angle);
    for (std::size_t i = 0; i < mono.size() && startFrame + i < frames(); ++i) {
        m_left[startFrame + i] += leftGain * mono[i];
        m_right[startFrame + i] += rightGain * mono[i];
    }
}

double StereoBuffer::peak() const
{
    double result = 0.0;
    for (std::size_t i = 0; i < frames(); ++i)
        result = std::max({result, std::abs(m_left[i]), std::abs(m_right[i])});
    return result;
}

void StereoBuffer::removeDc()
{
    for (std::vector<double>* channel : {&m_left, &m_right}) {
        // A fresh filter for each channel, so the left one's history does not leak into the right.
        Biquad highPass = Biquad::highPass(20.0, std::numbers::sqrt2 / 2.0, kSampleRate);
        for (double& sample : *channel)
            sample = highPass.process(sample);
        const double mean = std::accumulate(channel->begin(), channel->end(), 0.0) / channel->size();
        for (double& sample : *channel)
            sample -= mean;
    }
}

void StereoBuffer::scaleToPeakDb(double dbfs)
{
    const double current = peak();
    // Silence has no peak to scale and would divide by zero.
    if (current <= 0.0)
        return;
    const double gain = std::pow(10.0, dbfs / 20.0) / current;
    for (std::size_t i = 0; i < frames(); ++i) {
        m_left[i] *= gain;
        m_right[i] *= gain;
    }
}

void StereoBuffer::softLimit(double knee)
{
    const double current = peak();
    if (current <= 0.0)
        return;
    // With a peak of 2 and a knee of 0.8, the threshold is 1.6 and the room 0.4, so the peak
    // itself comes down to about 1.9. A knee of 1 leaves no room, but then no sample exceeds the
    // threshold and nothing is divided by it.
    const double threshold = knee * current;
    const double room = current - threshold;
    for (std::vector<double>* channel : {&m_left, &m_right}) {
        for (double& sample : *channel) {
            const double size = std::abs(sample);
            if (size > threshold)
                sample = std::copysign(threshold + room * std::tanh((size - threshold) / room), sample);
        }
    }
}

void StereoBuffer::fadeIn(double seconds)
{
    // A fade longer than the sound is cut to its length.
    const std::size_t length = std::min(framesFor(seconds), frames());
    for (std::size_t i = 0; i < length; ++i) {
        const double gain = 0.5 - 0.5 * std::cos(std::numbers::pi * i / length);
        m_left[i] *= gain;
        m_right[i] *= gain;
    }
}

void StereoBuffer::fadeOut(double seconds)
{
    const std::size_t length = std::min(framesFor(seconds), frames());
    for (std::size_t i = 0; i < length; ++i) {
        // Counts back from the end, so the last frame gets a gain of exactly zero.
        const std::size_t frame = frames() - 1 - i;
        const double gain = 0.5 - 0.5 * std::cos(std::numbers::pi * i / length);
        m_left[frame] *= gain;
        m_right[frame] *= gain;
    }
}

void StereoBuffer::finish(double peakDbfs, double fadeInSeconds, double fadeOutSeconds)
{
    // The order matters: removing the mean after the fades would lift the silent edges off zero,
    // and both steps can change the peak, so scaling comes last.
    removeDc();
    fadeIn(fadeInSeconds);
    fadeOut(fadeOutSeconds);
    scaleToPeakDb(peakDbfs);
}

} // namespace soundgen
