/*
 * Filters a signal one sample at a time. The factories build a fresh filter through the matching
 * setter, which derives its coefficients and has them normalised for process. Setters leave the
 * stored samples alone, so a running filter can be retuned without restarting, as the crowd's
 * gliding formants are. Each signal needs its own instance, since process carries history from
 * call to call.
 */
#pragma once

// Second-order IIR sections (the usual audio-cookbook designs) used for the formants,
// the turf noise colour and DC removal.

#include <cmath>
#include <numbers>

namespace soundgen {

class Biquad {
public:
    static Biquad lowPass(double frequency, double q, double sampleRate)
    {
        Biquad f;
        f.setLowPass(frequency, q, sampleRate);
        return f;
    }

    static Biquad highPass(double frequency, double q, double sampleRate)
    {
        Biquad f;
        f.setHighPass(frequency, q, sampleRate);
        return f;
    }

    static Biquad bandPass(double frequency, double q, double sampleRate)
    {
        Biquad f;
        f.setBandPass(frequency, q, sampleRate);
        return f;
    }

    void setLowPass(double frequency, double q, double sampleRate)
    {
        const Terms t = terms(frequency, q, sampleRate);
        set((1.0 - t.cosW) / 2.0, 1.0 - t.cosW, (1.0 - t.cosW) / 2.0, t);
    }

    void setHighPass(double frequency, double q, double sampleRate)
    {
        const Terms t = terms(frequency, q, sampleRate);
        set((1.0 + t.cosW) / 2.0, -(1.0 + t.cosW), (1.0 + t.cosW) / 2.0, t);
    }

    // Unity gain at the centre, so formants can be weighted directly.
    void setBandPass(double frequency, double q, double sampleRate)
    {
        const Terms t = terms(frequency, q, sampleRate);
        set(t.alpha, 0.0, -t.alpha, t);
    }

    double process(double x)
    {
        const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        // The older slots take their values before the newer ones are overwritten; the reverse
        // order would lose a sample of history.
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    struct Terms {
        double cosW;
        double alpha;
    };

    static Terms terms(double frequency, double q, double sampleRate)
    {
        // The frequency should lie between 0 and half the sample rate, with q above 0, which keeps
        // alpha positive and the filter stable.
        const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
        return {std::cos(w), std::sin(w) / (2.0 * q)};
    }

    void set(double b0, double b1, double b2, const Terms& t)
    {
        // Dividing by a0 here saves a division per sample. A low pass at a quarter of the sample
        // rate with q 0.5 has alpha 1 and a0 2, giving 0.25, 0.5, 0.25.
        const double a0 = 1.0 + t.alpha;
        m_b0 = b0 / a0;
        m_b1 = b1 / a0;
        m_b2 = b2 / a0;
        m_a1 = -2.0 * t.cosW / a0;
        m_a2 = (1.0 - t.alpha) / a0;
    }

    // Until a setter runs, these defaults pass the input through unchanged.
    double m_b0 = 1.0, m_b1 = 0.0, m_b2 = 0.0, m_a1 = 0.0, m_a2 = 0.0;
    double m_x1 = 0.0, m_x2 = 0.0, m_y1 = 0.0, m_y2 = 0.0;
};

} // namespace soundgen
