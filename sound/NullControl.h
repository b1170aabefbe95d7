#pragma once

// A channel that plays nothing, for simulations that need no sound.

#include "sound/MultimediaControl.h"

namespace sound {

class NullControl final : public MultimediaControl {
public:
    void setDeviceType(std::string_view) override {}
    void setFileName(std::string_view) override {}
    void setWait(bool) override {}
    void setShareable(bool) override {}
    void command(std::string_view) override {}
};

} // namespace sound
