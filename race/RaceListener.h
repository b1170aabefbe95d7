#pragma once

// The moments of a race, told by the rules as they happen, for whatever has to follow the
// race without watching the scene (a screen reader's announcements, the tests).

namespace race {

// Where a run stands. Start leads from Choosing to Fanfare, the gate's opening to Racing,
// the first winner's verdict to Finished.
enum class Phase { Choosing, Fanfare, Racing, Finished };

// One runner past the finish line, as it is announced.
struct Result {
    int winner = 0;
    // The runner the player picked, 0 for none.
    int picked = 0;
    bool hit = false;
};

class RaceListener {
public:
    virtual ~RaceListener() = default;
    // Start was pressed and the fanfare began.
    virtual void fanfareStarted() {}
    // The gate opened and the field is running.
    virtual void gateOpened() {}
    // The first runner passed the stretch marker and the crowd began to cheer.
    virtual void cheerStarted() {}
    // A runner crossed the line and its verdict is reached: told between its winner's
    // message and its verdict's, once for each runner of a dead heat.
    virtual void verdictGiven(const Result&) {}
    // The race is over and Quit is shown; told once, after the last verdict (of every
    // runner of a dead heat).
    virtual void finished() {}
};

} // namespace race
