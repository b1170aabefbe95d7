// The real program recorded through SDL's disk audio driver: presses Start a second after
// the sounds are ready, notes where the output stood at the click and at the gate tick
// (Timer4's), closes the window shortly after the gate opens, and prints how long after
// each the first audible sample of the fanfare and of the gate sound came out.
//
// The mixer fills one 1024-frame buffer (23 ms) at a time and the disk driver sleeps a
// buffer's length in between, so a cue started at a moment begins in the next buffer mixed.
// Each delay is the wait for that buffer plus how far into the output from that buffer's
// start the first audible sample lies. The file's length cannot mark the moment: the driver
// writes through stdio, which holds back every other buffer. A post-mix observer counts the
// frames mixed instead, and the count lines up with the file once the output is closed.
//
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=<file> horserace_sound_probe

#include "app/Game.h"
#include "app/Run.h"

#include <QPushButton>
#include <QTimer>

#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The mixer's output: 44.1 kHz, signed 16-bit, two channels.
constexpr double kSampleRate = 44100.0;
constexpr int kChannels = 2;
constexpr int kFrameBytes = kChannels * 2;
constexpr long long kBufferFrames = 1024;
// The mixer's silence is exact zeros; this is about -66 dBFS.
constexpr int kAudible = 16;

// Frames mixed since the observer was installed; the audio thread adds, the probe reads.
std::atomic<long long> g_mixedFrames{0};

void countMixed(void*, Uint8*, int bytes)
{
    g_mixedFrames += bytes / kFrameBytes;
}

// Where the output stood at a moment (in frames counted by the observer), and how long the
// next buffer, the first that can hold a cue started then, took to be mixed.
struct Mark {
    long long frame = -1;
    Clock::duration wait{};
};

Mark markBefore()
{
    return {g_mixedFrames.load(), {}};
}

void awaitNextBuffer(Mark& mark, Clock::time_point since)
{
    const auto giveUp = since + 100ms;
    while (g_mixedFrames.load() <= mark.frame && Clock::now() < giveUp)
        std::this_thread::sleep_for(50us);
    mark.wait = Clock::now() - since;
}

class Recording {
public:
    explicit Recording(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        m_samples.resize(bytes.size() / 2);
        std::memcpy(m_samples.data(), bytes.data(), m_samples.size() * 2);
    }

    long long frames() const { return static_cast<long long>(m_samples.size()) / kChannels; }

    int peak(long long frame) const
    {
        int p = 0;
        for (int c = 0; c < kChannels; ++c)
            p = std::max(p, std::abs(static_cast<int>(m_samples[static_cast<std::size_t>(frame * kChannels + c)])));
        return p;
    }

    int peak(long long from, long long to) const
    {
        int p = 0;
        for (long long f = std::max(0LL, from); f < std::min(to, frames()); ++f)
            p = std::max(p, peak(f));
        return p;
    }

    std::optional<long long> firstAbove(long long from, int threshold) const
    {
        for (long long f = std::max(0LL, from); f < frames(); ++f) {
            if (peak(f) > threshold)
                return f;
        }
        return std::nullopt;
    }

private:
    std::vector<std::int16_t> m_samples;
};

void printOnset(const char* what, const Recording& recording, long long offset, const Mark& mark)
{
    if (mark.frame < 0) {
        std::printf("%s: not reached\n", what);
        return;
    }
    const long long at = mark.frame + offset;
    // What still sounds before the mark (the fanfare's reverb fading out before the gate)
    // must not be taken for the cue: it has to be clearly exceeded.
    const int floor = recording.peak(at - static_cast<long long>(kSampleRate / 10), at);
    const int threshold = std::max(kAudible, 2 * floor);
    const std::optional<long long> onset = recording.firstAbove(at, threshold);
    if (!onset) {
        std::printf("%s: nothing above %d in the recording\n", what, threshold);
        return;
    }
    const double wait = std::chrono::duration<double, std::milli>(mark.wait).count();
    const double into = static_cast<double>(*onset - at) / kSampleRate * 1000.0;
    const double buffer = static_cast<double>(kBufferFrames) / kSampleRate * 1000.0;
    std::printf("%s: %.1f ms, at most %.1f ms (goal at most 30 ms)\n", what, wait + into, buffer + into);
    std::printf("  %.1f ms until the next buffer was mixed (0 to %.1f ms, by chance), then %.1f ms to the first "
                "sample above %d\n",
                wait, buffer, into, threshold);
}

} // namespace

int main(int argc, char** argv)
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const char* file = std::getenv("SDL_DISKAUDIOFILE");
    if (!driver || std::strcmp(driver, "disk") != 0 || !file) {
        std::fprintf(stderr, "usage: SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=<file> %s\n", argv[0]);
        return 2;
    }
    Mark click;
    Mark gate;
    Clock::time_point clickedAt;
    Clock::time_point gateAt;

    app::RunHooks hooks;
    hooks.ready = [&](app::Game& game) {
        // The output is open once the sounds are loaded.
        Mix_SetPostMix(&countMixed, nullptr);
        auto& window = game.window();
        // Timer4's tick plays the gate sound: mark the output just before it runs.
        game.clock().setHandler(screen::TimerId::Timer4, [&] {
            gate = markBefore();
            gateAt = Clock::now();
            game.race().timer4Tick();
            awaitNextBuffer(gate, gateAt);
            // The gate sound has played out well within this.
            QTimer::singleShot(2s, &window, [&window] { window.close(); });
        });
        // A second of silence first, so the fanfare starts from a quiet output.
        QTimer::singleShot(1s, &window, [&] {
            click = markBefore();
            clickedAt = Clock::now();
            window.command(screen::Command::Start)->click();
            awaitNextBuffer(click, clickedAt);
        });
        // The gate falls due nine seconds after Start; should it never come, end anyway.
        QTimer::singleShot(20s, &window, [&window] { window.close(); });
    };
    const int status = app::runGame(argc, argv, hooks);

    // Every buffer mixed has been written by now; those before the observer came first.
    const Recording recording(file);
    const long long offset = recording.frames() - g_mixedFrames.load();
    if (offset < 0) {
        std::printf("sound: the recording is shorter than the output mixed\n");
        return 1;
    }
    printOnset("fanfare after the Start click", recording, offset, click);
    printOnset("gate sound after the gate tick", recording, offset, gate);
    if (click.frame >= 0 && gate.frame >= 0)
        std::printf("Start click to gate tick: %.3f s (due at the first system tick at or after 9 s)\n",
                    std::chrono::duration<double>(gateAt - clickedAt).count());
    return status;
}
