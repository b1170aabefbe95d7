#pragma once

// Stand-ins for the services the rules use: a shell that records its message boxes, a
// player that records which cues it is told to play and stop, and random draws from a
// script.

#include "services/Random.h"
#include "services/Shell.h"
#include "sound/player/SoundPlayer.h"

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

class FakeShell final : public services::Shell {
public:
    void messageBox(std::string_view text) override
    {
        messages.emplace_back(text);
        // Runs while the box is "open", as a nested event loop would.
        if (whileOpen)
            whileOpen(messages.back());
    }
    void end() override { ++ends; }

    std::vector<std::string> messages;
    std::function<void(const std::string&)> whileOpen;
    int ends = 0;
};

// Records each call as "play fanfare", "stop cheer", "standBy" and so on.
class RecordingPlayer final : public sound::SoundPlayer {
public:
    void play(sound::Cue cue) override { calls.push_back("play " + std::string(sound::setup(cue).name)); }
    void stop(sound::Cue cue) override { calls.push_back("stop " + std::string(sound::setup(cue).name)); }
    void prepare() override { calls.emplace_back("prepare"); }
    void standBy() override { calls.emplace_back("standBy"); }
    void expectNoMore() override { calls.emplace_back("expectNoMore"); }
    void close() override { calls.emplace_back("close"); }

    int plays(sound::Cue cue) const { return count("play ", cue); }
    int stops(sound::Cue cue) const { return count("stop ", cue); }

    std::vector<std::string> calls;

private:
    int count(const std::string& action, sound::Cue cue) const
    {
        const std::string call = action + std::string(sound::setup(cue).name);
        int n = 0;
        for (const auto& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }
};

// Collects what a sound player reports, one entry a line.
struct ReportedLines {
    std::vector<std::string> lines;
    sound::Report report()
    {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
};

// Draws the scripted values in order, then `fallback` forever.
class ScriptedRandom final : public services::RandomSource {
public:
    explicit ScriptedRandom(float fallback = 0.0f)
        : m_fallback(fallback)
    {
    }

    void script(std::initializer_list<float> values) { m_values.insert(m_values.end(), values); }
    void setFallback(float value) { m_fallback = value; }

    void randomize() override { ++reseeds; }
    float rnd() override
    {
        ++draws;
        if (reseeds != draws)
            throw std::logic_error("a draw without its reseed");
        if (m_values.empty())
            return m_fallback;
        const float v = m_values.front();
        m_values.pop_front();
        return v;
    }

    int reseeds = 0;
    int draws = 0;

private:
    std::deque<float> m_values;
    float m_fallback;
};

} // namespace testing_support
