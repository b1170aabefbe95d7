#pragma once

// The whole program as a function: builds the window, the sound channels and the rules on
// real time, and runs the event loop until the game ends. main() calls it as it is; the
// benchmarks call it with a hook to measure the running game.

#include <functional>

namespace app {

class Game;

struct RunHooks {
    // Called once the game is built, before its window is shown.
    std::function<void(Game&)> created;
    // Called once the first frame is painted and the sounds are loaded.
    std::function<void(Game&)> ready;
};

int runGame(int argc, char** argv, const RunHooks& hooks = {});

} // namespace app
