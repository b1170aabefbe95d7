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

// Told just before the verdict's message opens, which is the one to say it.
void RaceAnnouncer::verdictGiven(const race::Result& result)
{
    m_announcer.sayAfterNextMessage(screen::pickStatement(result.picked));
}

void RaceAnnouncer::finished()
{
    m_announcer.announce(screen::kAnnounceFinished);
}

} // namespace app
