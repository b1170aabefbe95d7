#pragma once

// Tells a screen reader the moments of the race as the rules report them: Start, the gate's
// opening and the end of the race, which otherwise only sound would tell, and with each
// verdict the runner that was picked, which the verdict itself does not name.

#include "race/RaceListener.h"
#include "screen/qt/Announcer.h"

namespace app {

class RaceAnnouncer final : public race::RaceListener {
public:
    explicit RaceAnnouncer(screen::Announcer& announcer)
        : m_announcer(announcer)
    {
    }

    void fanfareStarted() override;
    void gateOpened() override;
    void verdictGiven(const race::Result& result) override;
    void finished() override;

private:
    screen::Announcer& m_announcer;
};

} // namespace app
