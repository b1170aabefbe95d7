#pragma once

// Stand-ins for the services the rules use: a shell that records its message boxes, a
// channel that records what it is told, and random draws from a script.

#include "screen/Random.h"
#include "screen/Shell.h"
#include "sound/MultimediaControl.h"

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

class FakeShell final : public screen::Shell {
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

class RecordingControl final : public sound::MultimediaControl {
public:
    void setDeviceType(std::string_view v) override { calls.push_back("DeviceType=" + std::string(v)); }
    void setFileName(std::string_view v) override { calls.push_back("FileName=" + std::string(v)); }
    void setWait(bool v) override { calls.push_back(std::string("Wait=") + (v ? "True" : "False")); }
    void setShareable(bool v) override { calls.push_back(std::string("Shareable=") + (v ? "True" : "False")); }
    void command(std::string_view v) override { calls.emplace_back(v); }

    int count(std::string_view call) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }

    std::vector<std::string> calls;
};

// Draws the scripted values in order, then `fallback` forever.
class ScriptedRandom final : public screen::RandomSource {
public:
    explicit ScriptedRandom(float fallback = 0.0f) : m_fallback(fallback) {}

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
