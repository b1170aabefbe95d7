#pragma once

// What the rules ask of the sound: start a cue, stop a cue.

#include "sound/Cues.h"

namespace sound {

class CuePlayer {
public:
    virtual ~CuePlayer() = default;
    // Starts the cue from its beginning and returns while it plays.
    virtual void play(Cue cue) = 0;
    // Silences the cue at once; on a cue that is not sounding it does nothing.
    virtual void stop(Cue cue) = 0;
};

} // namespace sound
