// The whole game with the real SDL2_mixer player, on virtual time, with its sound files
// damaged in every way a player's copy could be, and with no audio device: every race still
// runs to Quit, and each problem is one line on stderr.

#include "app/Game.h"
#include "sound/Cues.h"
#include "sound/sdl/SdlCuePlayer.h"
#include "support/Fakes.h"
#include "support/NoAudioDriver.h"
#include "support/QtSupport.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace {

using namespace std::chrono_literals;
using namespace testing_support;
namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

// The call runs while globals are initialised, so it comes before main and any test; nothing reads
// the value.
[[maybe_unused]] const bool kQt = registerQtEnvironment();

enum class Damage { Missing, Empty, RandomBytes, Truncated, Folder };

// Without an error_code argument these filesystem calls throw on failure. Empty and Truncated
// therefore need the file to exist, while Missing accepts a file that is already gone.
void damage(const fs::path& file, Damage how)
{
    switch (how) {
    case Damage::Missing:
        fs::remove(file);
        break;
    case Damage::Empty:
        fs::resize_file(file, 0);
        break;
    case Damage::RandomBytes: {
        // A fixed seed gives the same 5000 bytes on each run, so the expected reason for bad
        // content cannot vary.
        std::mt19937 gen(3);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 5000; ++i)
            out.put(static_cast<char>(gen()));
        break;
    }
    case Damage::Truncated:
        // The front half stays as it was, so the format is still recognised and only the length is
        // wrong: 1001 bytes become 500.
        fs::resize_file(file, fs::file_size(file) / 2);
        break;
    case Damage::Folder:
        // The file has to go first, because a directory cannot be created under a name that a
        // regular file still holds.
        fs::remove(file);
        fs::create_directory(file);
        break;
    }
}

struct SurviveCase {
    std::string name;
    std::function<void(const fs::path& se)> prepare;
    // How each reported line begins, in order; a file's path is given relative to the
    // program folder.
    std::vector<std::string> lines;

    // GoogleTest finds this by argument lookup and prints the case's name instead of the struct's
    // raw bytes.
    friend void PrintTo(const SurviveCase& c, std::ostream* os) { *os << c.name; }
};

class SurviveTest : public ::testing::TestWithParam<SurviveCase> {
protected:
    // The process id keeps test processes running side by side apart. Cases within one process
    // share the path, so each must start and end with it cleared.
    fs::path folder = fs::temp_directory_path() / ("horserace-survive-" + std::to_string(::getpid()));

    void SetUp() override
    {
        // A run that died early may have left the same folder, and the copy below would fail on
        // files already there.
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy(HORSERACE_SE_DIR, folder / "SE");
        // Set again for each case and overwriting what is there, so an earlier case's driver
        // choice does not carry over.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The reported lines, with the program folder taken out of them.
    std::vector<std::string> problems(std::vector<std::string> lines) const
    {
        const std::string root = folder.string() + "/";
        for (std::string& line : lines) {
            // Searching from position 0 makes this a prefix test. "<folder>/SE/x: empty file"
            // becomes "SE/x: empty file", and a line that names no file passes unchanged.
            if (line.rfind(root, 0) == 0)
                line.erase(0, root.size());
        }
        return lines;
    }
};

TEST_P(SurviveTest, TheRaceRunsToQuitAndEachProblemIsOneLine)
{
    GetParam().prepare(folder / "SE");
    VirtualTime time;
    services::ClockSeededRandom random([&] { return static_cast<std::uint64_t>(time.now().count()); }, 11);
    // This counter and the reported lines live outside the block below, so they are checked after
    // the game and the player are destroyed and include anything reported on the way down.
    int ended = 0;
    ReportedLines reported;
    {
        sound::SdlCuePlayer player({folder.string(), reported.report()});
        player.prepare();
        app::Game game({time, random, player, [&] { ++ended; }});
        game.window().show();
        MessageBoxAnswerer answerer;

        QTest::mouseClick(game.window().option(2), Qt::LeftButton);
        QTest::mouseClick(game.window().button(screen::Button::Start), Qt::LeftButton);
        // The clock is virtual, so the 60 seconds bound the simulated race and not the test's real
        // running time.
        runWithEvents(time, game.clock(), time.now() + 60s,
                      [&] { return game.race().phase() == race::Phase::Finished; });
        ASSERT_TRUE(game.window().button(screen::Button::Quit)->isVisible());
        QTest::mouseClick(game.window().button(screen::Button::Quit), Qt::LeftButton);

        // The texts have to come in pairs, with at least one pair, and the first one announces the
        // winner.
        EXPECT_EQ(answerer.texts.size() % 2, 0u);
        EXPECT_GE(answerer.texts.size(), 2u);
        EXPECT_THAT(answerer.texts[0], ::testing::StartsWith("一着は"));
    }
    EXPECT_EQ(ended, 1);
    std::vector<::testing::Matcher<std::string>> expected;
    // Only the start of a line is fixed, as text after "truncated: " depends on the file. The
    // number and order of lines must still match, so a case with no lines demands silence.
    for (const std::string& line : GetParam().lines)
        expected.push_back(::testing::StartsWith(line));
    EXPECT_THAT(problems(reported.lines), ElementsAreArray(expected));
}

// The cue's file name in the SE folder, from the game's own table.
std::string fileName(sound::Cue cue)
{
    return fs::path(sound::cueFile("", cue)).filename().string();
}

std::vector<SurviveCase> cases()
{
    std::vector<SurviveCase> all;
    all.push_back({"AllFilesFine", [](const fs::path&) {}, {}});
    std::vector<std::string> noFolder;
    // A missing folder is expected as one line per cue, in the table's order, and not as a single
    // line for the folder.
    for (sound::Cue cue : sound::kAllCues)
        noFolder.push_back("SE/" + fileName(cue) + ": no such file");
    all.push_back({"NoSeFolder", [](const fs::path& se) { fs::remove_all(se); }, noFolder});
    all.push_back({"NoAudioDevice",
                   [](const fs::path&) { withNoAudioDriver(); },
                   {"no audio device: tried nosuchdriver (Audio target 'nosuchdriver' not available), pulseaudio ("}});
    // The two reasons differ only for random bytes, where the message names the format that was
    // expected.
    struct Kind {
        Damage damage;
        const char* id;
        const char* midiReason;
        const char* waveReason;
    };
    const Kind kinds[] = {
        {Damage::Missing, "Missing", "no such file", "no such file"},
        {Damage::Empty, "Empty", "empty file", "empty file"},
        {Damage::RandomBytes, "RandomBytes", "not a standard MIDI file", "not a WAV file"},
        {Damage::Truncated, "Truncated", "truncated: ", "truncated: "},
        {Damage::Folder, "Folder", "not a regular file", "not a regular file"},
    };
    for (sound::Cue cue : sound::kAllCues) {
        std::string id(sound::setup(cue).name);
        // The cast matters because toupper is undefined for negative char values. A cue named
        // "gate" would give "GateMissing" and so on, which keeps test names unique per cue and
        // damage.
        id[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(id[0])));
        const bool midi = sound::setup(cue).device == sound::Device::Midi;
        for (const Kind& k : kinds) {
            const std::string file = fileName(cue);
            // Captured by value below, since the lambda runs after this function and its array are
            // gone.
            const Damage how = k.damage;
            all.push_back({id + k.id,
                           [file, how](const fs::path& se) { damage(se / file, how); },
                           {"SE/" + file + ": " + (midi ? k.midiReason : k.waveReason)}});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Damage, SurviveTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
