// The real program, started only to time its start-up: prints the time from exec
// (BENCH_EXEC_NS, CLOCK_REALTIME nanoseconds, set by the caller just before exec) to the
// window's first painted frame and to the ready hook (the sounds loaded), and the main
// thread's CPU time at the first frame; then ends. Without BENCH_EXEC_NS it prints
// "first-frame" at the first frame, as the bare window does, so that under callgrind the two
// do the same work after it.
//
//   horserace_startup_probe [--first-frame]

#include "app/Game.h"
#include "app/Run.h"
#include "screen/qt/GameWindow.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void printSinceExec(const char* what)
{
    const char* exec = std::getenv("BENCH_EXEC_NS");
    if (!exec)
        return;
    const auto now
        = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    std::printf("%s %.3f\n", what, static_cast<double>(now.count() - std::atoll(exec)) / 1e6);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // With --first-frame the probe ends at its first frame, as the bare window does, so that
    // the two runs it alternates with do the same work and leave the machine alike.
    const bool firstFrameOnly = argc > 1 && std::strcmp(argv[1], "--first-frame") == 0;
    const auto created = [firstFrameOnly](app::Game& game) {
        QObject::connect(&game.window(), &screen::GameWindow::firstPainted, &game.window(), [firstFrameOnly] {
            if (std::getenv("BENCH_EXEC_NS")) {
                printSinceExec("first-frame-ms");
                timespec cpu{};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
                std::printf("first-frame-cpu-ms %.3f\n",
                            static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6);
            } else {
                std::printf("first-frame\n");
            }
            std::fflush(stdout);
            // At once: the sounds would load before an orderly exit got its turn.
            if (firstFrameOnly)
                std::_Exit(0);
        });
    };
    return app::runGame(argc, argv, {created, [](app::Game&) {
                                         printSinceExec("ready-ms");
                                         QCoreApplication::exit(0);
                                     }});
}
