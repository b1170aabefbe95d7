#pragma once

// The services of the form runtime that reach beyond the scene: the modal message box and
// ending the program.

#include <string_view>

namespace services {

class Shell {
public:
    virtual ~Shell() = default;
    // Shows the text with one OK button and returns when the player presses it.
    virtual void messageBox(std::string_view text) = 0;
    // Ends the program: the window closes, timers and sound stop.
    virtual void end() = 0;
};

} // namespace services
