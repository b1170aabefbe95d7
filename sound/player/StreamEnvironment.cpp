/*
 * Writes the icon and role twice: a variable per property for PulseAudio, one property list for
 * PipeWire.
 */
#include "sound/player/StreamEnvironment.h"

#include <cstdlib>
#include <string>

namespace sound {

void setStreamEnvironment(std::string_view iconName)
{
    const std::string icon(iconName);
    // The final 1 replaces a value already set.
    setenv("PULSE_PROP_OVERRIDE_media.role", kPulseAudioRole, 1);
    setenv("PULSE_PROP_OVERRIDE_application.icon_name", icon.c_str(), 1);
    const std::string props = "{ application.icon-name = \"" + icon + "\" media.role = \"" + kPipeWireRole + "\" }";
    setenv("PIPEWIRE_PROPS", props.c_str(), 1);
}

} // namespace sound
