#pragma once

// The program's side of the sound: it owns a SoundPlayer for the whole run, which besides
// starting and stopping cues for the rules can get every cue ready ahead of its first play
// and fall silent for good when the program ends.

#include "sound/CuePlayer.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace sound {

// Where a player tells of a problem (a missing file, no audio device): one line, without a
// trailing newline. Nothing about sound is fatal; the game plays on silently.
using Report = std::function<void(std::string_view line)>;

inline void reportOnStderr(std::string_view line)
{
    std::fprintf(stderr, "horserace: %.*s\n", static_cast<int>(line.size()), line.data());
}

// Runs a function on the program's main thread a little later; callable from any thread.
using ToMainThread = std::function<void(std::function<void()> call)>;

struct PlayerSetup {
    // The folder the cue files are looked for in (see cueFile()).
    std::string programFolder;
    Report report = reportOnStderr;
    // Lets the player quieten the audio output once the last sound has ended by itself;
    // without it the output rests only when the program next calls the player.
    ToMainThread toMainThread = nullptr;
    // What the sound server's mixer shows for the game's stream: the game's name. Empty: the
    // audio library's own. (Its icon is the program's to set: see setStreamEnvironment.)
    std::string streamName = {};
};

// The audio output is open only while something can sound: a sound server mixes for an open
// output even while it plays silence, and its sound card never suspends. It opens for the
// first cue (or ahead of it, on standBy()), stays open while more cues can follow, and
// closes once the last cue has ended after expectNoMore().
class SoundPlayer : public CuePlayer {
public:
    // Decodes every cue's file, so that a cue starts at once, without opening the output.
    virtual void prepare() = 0;
    // A cue may start any moment now (a button that starts one is going down): the output
    // opens, and closes again unless a cue starts before the next expectNoMore().
    virtual void standBy() = 0;
    // No cue starts until the next play() or standBy(): the output closes once nothing
    // sounds any more.
    virtual void expectNoMore() = 0;
    // Silences everything and closes the output; every later call does nothing.
    virtual void close() = 0;
};

} // namespace sound
