// The captions' font check: with the usual fonts, with only a Latin one, with none at all.
// Fontconfig reads its configuration once a process, so each font set is asked in a
// process of its own: this test program run again with a fontconfig of the case's.

#include "screen/qt/FontCheck.h"
#include "support/ChildOutput.h"
#include "support/QtSupport.h"

#include <QGuiApplication>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kChildVariable = "HORSERACE_FONT_CHECK_CHILD";
// What the child prints where the check has nothing to say.
constexpr const char* kNothing = "(nothing)";

QFont gamesFont()
{
    QFont wanted;
    wanted.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    return wanted;
}

// In the child: the line the game would print for its font, then out before any test runs.
[[maybe_unused]] const bool kChild = [] {
    if (!std::getenv(kChildVariable))
        return false;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "font_check_test";
    char* argv[] = {name, nullptr};
    const QGuiApplication application(argc, argv);
    const auto line = screen::missingFontLine(gamesFont());
    std::printf("%s", line ? line->c_str() : kNothing);
    std::fflush(stdout);
    std::_Exit(0);
}();

[[maybe_unused]] const bool kQt = testing_support::registerQtEnvironment();

TEST(FontCheckTest, TheGamesOwnFontListHasTheCaptions)
{
    EXPECT_TRUE(screen::captionsHaveAFont(gamesFont()));
    EXPECT_EQ(screen::missingFontLine(gamesFont()), std::nullopt);
}

TEST(FontCheckTest, ALatinFontIsEnoughWhenAJapaneseOneIsInstalledToFallBackTo)
{
    QFont latin;
    latin.setFamilies({QStringLiteral("DejaVu Sans")});
    EXPECT_TRUE(screen::captionsHaveAFont(latin));
}

struct FontSet {
    const char* name;
    // The one folder fontconfig is given; nullptr for the system's own configuration.
    const char* fontFolder;
    std::optional<std::string> line;

    friend void PrintTo(const FontSet& f, std::ostream* os) { *os << f.name; }
};

class FontSetTest : public ::testing::TestWithParam<FontSet> {
protected:
    fs::path folder = fs::temp_directory_path() / ("horserace-fonts-" + std::to_string(::getpid()));

    void SetUp() override { fs::create_directories(folder / "empty"); }
    void TearDown() override { fs::remove_all(folder); }

    // What the check says in a process whose fontconfig knows `fontFolder` alone.
    std::string askedWith(const char* fontFolder)
    {
        std::vector<std::string> variables{std::string(kChildVariable) + "=1"};
        for (char** v = environ; *v; ++v) {
            if (std::string_view(*v).rfind("FONTCONFIG_FILE=", 0) != 0)
                variables.emplace_back(*v);
        }
        if (fontFolder) {
            const fs::path config = folder / "fonts.conf";
            std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                  << "<fontconfig><dir>" << fontFolder << "</dir><cachedir>"
                                  << (folder / "cache").string() << "</cachedir></fontconfig>\n";
            variables.push_back("FONTCONFIG_FILE=" + config.string());
        }
        std::vector<char*> envp;
        for (std::string& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);

        auto [said, status] = testing_support::runInChild([&envp] {
            char self[] = "/proc/self/exe";
            char* argv[] = {self, nullptr};
            ::execve(self, argv, envp.data());
        });
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            said += " (the child ended with status " + std::to_string(status) + ")";
        return said;
    }
};

TEST_P(FontSetTest, TheLineOnStderrSaysWhatIsMissingAndWhichPackageHasIt)
{
    const char* fontFolder = GetParam().fontFolder;
    const std::string empty = (folder / "empty").string();
    if (fontFolder && std::string_view(fontFolder) == "empty") {
        fontFolder = empty.c_str();
    } else if (fontFolder) {
        ASSERT_TRUE(fs::is_directory(fontFolder)) << fontFolder << " is not installed";
    }
    EXPECT_EQ(askedWith(fontFolder), GetParam().line.value_or(kNothing));
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, FontSetTest,
    ::testing::Values(FontSet{"the_usual_fonts", nullptr, std::nullopt},
                      FontSet{"a_latin_font_alone", "/usr/share/fonts/truetype/dejavu",
                              "horserace: no installed font has the Japanese characters of the captions, which show "
                              "as boxes; the game wants the font \"ＭＳ Ｐゴシック\", and the Debian package "
                              "fonts-ipafont-gothic provides one like it"},
                      // "empty": a folder of the test's own with nothing in it.
                      FontSet{"no_font_at_all", "empty",
                              "horserace: no font is installed at all, so every caption, message and button shows "
                              "as boxes; the Debian package fonts-ipafont-gothic provides the one the game wants"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
