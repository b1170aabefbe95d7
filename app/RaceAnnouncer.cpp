#include "app/RaceAnnouncer.h"

#include "screen/Descriptions.h"

namespace app {

void RaceAnnouncer::fanfareStarted()
{
    m_announcer.announce(screen::kAnnounceStart);
}

void RaceAnnouncer::gateOpened()
{
    m_announcer.announce(screen::kAnnounceGateOpen);
}

void RaceAnnouncer::finished()
{
    m_announcer.announce(screen::kAnnounceFinished);
}

} // namespace app
