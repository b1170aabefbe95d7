#pragma once

// One sound channel, driven the way a multimedia control is: set the device type and file,
// then send commands by name ("Open", "play", "stop"; case does not matter).
//
// Commands always return at once and the sound plays on; Wait and Shareable are accepted
// for completeness of the protocol, and a channel is never shared.

#include <string_view>

namespace sound {

class MultimediaControl {
public:
    virtual ~MultimediaControl() = default;
    virtual void setDeviceType(std::string_view deviceType) = 0;
    virtual void setFileName(std::string_view fileName) = 0;
    virtual void setWait(bool wait) = 0;
    virtual void setShareable(bool shareable) = 0;
    virtual void command(std::string_view command) = 0;
};

} // namespace sound
