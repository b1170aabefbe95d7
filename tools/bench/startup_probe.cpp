// The real program, started only to time its start-up: prints the time from exec
// (BENCH_EXEC_NS, CLOCK_REALTIME nanoseconds, set by the caller just before exec) to the
// window's first painted frame and to the ready hook (the sounds loaded), then ends.

#include "app/Game.h"
#include "app/Run.h"
#include "screen/Form1.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void printSinceExec(const char* what)
{
    const char* exec = std::getenv("BENCH_EXEC_NS");
    if (!exec)
        return;
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::printf("%s %.3f\n", what, static_cast<double>(now.count() - std::atoll(exec)) / 1e6);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const auto created = [](app::Game& game) {
        QObject::connect(&game.window(), &screen::Form1::firstPainted, &game.window(),
                         [] { printSinceExec("first-frame-ms"); });
    };
    return app::runGame(argc, argv, {created, [](app::Game&) {
        printSinceExec("ready-ms");
        QCoreApplication::exit(0);
    }});
}
