// The real program recorded through SDL's disk audio driver, or heard through a real sound
// server: presses Start a second after
// the sounds are ready, notes where the output stood at the click and at the gate tick
// (the gate delay's), closes the window shortly after the gate opens, and prints how long after
// each the first audible sample of the fanfare and of the gate sound came out.
//
// The mixer fills one 512-frame buffer (12 ms) at a time and the disk driver sleeps a
// buffer's length in between, so a cue started at a moment begins in the next buffer mixed.
// Each delay is the wait for that buffer plus how far into the output from that buffer's
// start the first audible sample lies. The file's length cannot mark the moment: the driver
// writes through stdio, which holds back every other buffer. A post-mix observer counts the
// frames mixed instead, and the count lines up with the file once the output is closed.
//
// Through a PulseAudio server the probe records the monitor of the sink the game plays on,
// noting when each block of it arrived, and prints how long after the click and after the
// gate tick the first audible sample reached the sink: the wait for the mixer, SDL's stream
// buffer and the server's own latency together.
//
// The game opens its output as Start goes down. By default the probe clicks Start at once (a
// click of no length), so the output opens at the click; with BENCH_PRESS=return it presses
// Return on Start, which clicks it at once too; with BENCH_HOLD_MS it presses the mouse
// button on Start, holds it that long, as a hand does, and measures from the release.
//
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=<file> horserace_sound_probe
//   SDL_AUDIODRIVER=pulseaudio|pipewire BENCH_PULSE_MONITOR=<source> [BENCH_PRESS=return] [BENCH_HOLD_MS=<ms>]
//       horserace_sound_probe

#include "app/Game.h"
#include "app/Run.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <SDL_mixer.h>
#include <pulse/simple.h>

#include <algorithm>
#include <array>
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
constexpr long long kBufferFrames = 512;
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

// The sink's monitor, read in small blocks on a thread of its own. The monitor runs on the
// sink's clock, one frame after another, so a frame's place in the capture tells when it
// reached the sink; the capture's own delays vary from block to block, so the frames are
// put on the steady clock through the block that arrived soonest after its last frame.
class MonitorCapture {
public:
    explicit MonitorCapture(const char* source)
    {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(kSampleRate), kChannels};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = kBlockFrames * kFrameBytes;
        int error = 0;
        m_stream = pa_simple_new(nullptr, "horserace bench", PA_STREAM_RECORD, source, "sink monitor", &spec, nullptr,
                                 &attr, &error);
        if (m_stream)
            m_thread = std::thread([this] { run(); });
    }
    ~MonitorCapture()
    {
        stop();
        if (m_stream)
            pa_simple_free(m_stream);
    }

    bool ok() const { return m_stream != nullptr; }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // The time the first frame after `since` louder than the loudest of the 100 ms before
    // it (twice over, and at least kAudible) reached the sink.
    std::optional<Clock::time_point> onsetAfter(Clock::time_point since) const
    {
        if (m_blocks.empty())
            return std::nullopt;
        // When frame 0 reached the sink: no block can have arrived before its frames did.
        // Only the blocks of the second around `since` count: the sink renders further ahead
        // while it has no stream but the monitor's, and the capture starts with that backlog.
        std::optional<Clock::time_point> zero;
        for (std::size_t b = 0; b < m_blocks.size(); ++b) {
            if (m_blocks[b].at < since - 500ms || m_blocks[b].at > since + 500ms)
                continue;
            const Clock::time_point z = m_blocks[b].at - framesLong(static_cast<long long>(b + 1) * kBlockFrames);
            zero = std::min(zero.value_or(z), z);
        }
        if (!zero)
            return std::nullopt;
        int floor = 0;
        for (std::size_t b = 0; b < m_blocks.size(); ++b) {
            for (int f = 0; f < kBlockFrames; ++f) {
                const Clock::time_point t = *zero + framesLong(static_cast<long long>(b) * kBlockFrames + f);
                const int p = peak(b, f);
                if (t < since - 100ms)
                    continue;
                if (t < since) {
                    floor = std::max(floor, p);
                    continue;
                }
                if (p > std::max(kAudible, 2 * floor))
                    return t;
            }
        }
        return std::nullopt;
    }

private:
    static constexpr int kBlockFrames = 128;
    struct Block {
        Clock::time_point at;
        std::array<std::int16_t, kBlockFrames * kChannels> samples;
    };

    static Clock::duration framesLong(long long frames)
    {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frames / kSampleRate));
    }

    void run()
    {
        Block block{};
        int error = 0;
        while (!m_stop && pa_simple_read(m_stream, block.samples.data(), sizeof block.samples, &error) == 0) {
            block.at = Clock::now();
            m_blocks.push_back(block);
        }
    }

    int peak(std::size_t block, int frame) const
    {
        int p = 0;
        for (int c = 0; c < kChannels; ++c)
            p = std::max(p, std::abs(static_cast<int>(m_blocks[block].samples[frame * kChannels + c])));
        return p;
    }

    pa_simple* m_stream = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Written by the capture thread only until stop() has joined it.
    std::vector<Block> m_blocks;
};

void printHeard(const char* what, const MonitorCapture& capture, std::optional<Clock::time_point> at)
{
    if (!at) {
        std::printf("%s: not reached\n", what);
        return;
    }
    const std::optional<Clock::time_point> onset = capture.onsetAfter(*at);
    if (!onset) {
        std::printf("%s: nothing audible reached the sink\n", what);
        return;
    }
    std::printf("%s: %.1f ms to the sink (goal at most 30 ms)\n", what,
                std::chrono::duration<double, std::milli>(*onset - *at).count());
}

} // namespace

int main(int argc, char** argv)
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const char* file = std::getenv("SDL_DISKAUDIOFILE");
    const char* monitor = std::getenv("BENCH_PULSE_MONITOR");
    const bool disk = driver && std::strcmp(driver, "disk") == 0 && file;
    const bool server = driver && (std::strcmp(driver, "pulseaudio") == 0 || std::strcmp(driver, "pipewire") == 0);
    if (!disk && !(server && monitor)) {
        std::fprintf(stderr,
                     "usage: SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=<file> %s\n"
                     "       SDL_AUDIODRIVER=pulseaudio|pipewire BENCH_PULSE_MONITOR=<source> [BENCH_PRESS=return] "
                     "[BENCH_HOLD_MS=<ms>] %s\n",
                     argv[0], argv[0]);
        return 2;
    }
    const char* hold = std::getenv("BENCH_HOLD_MS");
    const int holdMs = hold ? std::atoi(hold) : 0;
    const char* press = std::getenv("BENCH_PRESS");
    const bool byReturn = press && std::strcmp(press, "return") == 0;
    std::optional<MonitorCapture> capture;
    if (!disk) {
        capture.emplace(monitor);
        if (!capture->ok()) {
            std::printf("sound: cannot record %s\n", monitor);
            return 1;
        }
    }

    Mark click;
    Mark gate;
    Clock::time_point clickedAt;
    Clock::time_point gateAt;

    app::RunHooks hooks;
    hooks.ready = [&](app::Game& game) {
        // The sounds are loaded and the output closed; it opens as Start goes down, and the
        // observer goes in once it is open (opening puts the mixer's own last step there).
        auto& window = game.window();
        // The gate delay's tick plays the gate sound: mark the output just before it runs.
        game.clock().setHandler(services::TimerId::GateDelay, [&] {
            gate = markBefore();
            gateAt = Clock::now();
            game.race().gateDelayElapsed();
            awaitNextBuffer(gate, gateAt);
            // The gate sound has played out well within this.
            QTimer::singleShot(2s, &window, [&window] { window.close(); });
        });
        // A second of silence first, so the fanfare starts from a quiet output; three
        // through a sound server, whose sink renders far ahead until the monitor's stream
        // has brought its latency down.
        QPushButton* start = window.button(screen::Button::Start);
        const auto clickStart = [&, start] {
            if (holdMs > 0) {
                click = markBefore();
                clickedAt = Clock::now();
                QTest::mouseRelease(start, Qt::LeftButton);
            } else {
                // The output opens within the click: what it mixed before the observer
                // went in counts as coming first.
                g_mixedFrames = 0;
                click = {0, {}};
                clickedAt = Clock::now();
                if (byReturn)
                    QTest::keyClick(start, Qt::Key_Return);
                else
                    start->click();
                Mix_SetPostMix(&countMixed, nullptr);
            }
            awaitNextBuffer(click, clickedAt);
        };
        QTimer::singleShot(capture ? 3s : 1s, &window, [&, start, clickStart] {
            if (holdMs <= 0) {
                clickStart();
                return;
            }
            QTest::mousePress(start, Qt::LeftButton);
            Mix_SetPostMix(&countMixed, nullptr);
            QTimer::singleShot(holdMs, &window, clickStart);
        });
        // The gate falls due nine seconds after Start; should it never come, end anyway.
        QTimer::singleShot(20s, &window, [&window] { window.close(); });
    };
    const int status = app::runGame(argc, argv, hooks);

    if (capture) {
        capture->stop();
        printHeard("fanfare after the Start click", *capture,
                   click.frame >= 0 ? std::optional(clickedAt) : std::nullopt);
        printHeard("gate sound after the gate tick", *capture, gate.frame >= 0 ? std::optional(gateAt) : std::nullopt);
        return status;
    }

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
