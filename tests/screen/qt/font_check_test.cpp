// The captions' font check, and the families the game's fonts are given: with the usual
// fonts, with only the free gothic, with only a Latin one, with none at all. Fontconfig reads
// its configuration once a process, so each font set is asked in a process of its own: this
// test program run again with a fontconfig of the case's.

#include "race/Race.h"
#include "screen/Layout.h"
#include "screen/qt/FontCheck.h"
#include "screen/qt/QtText.h"
#include "screen/qt/UiFont.h"
#include "support/ChildOutput.h"
#include "support/QtSupport.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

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

// Set to what the child is to print: "check" for the font check's line, "families" for the
// families the game gives its fonts and, after a newline, the family Qt takes from the whole
// list.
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
    if (std::string_view(std::getenv(kChildVariable)) == "families") {
        const QString taken = QFontInfo(screen::uiFont(screen::Font{})).family();
        std::printf("%s\n%s", qPrintable(screen::installedUiFamilies().join(QLatin1Char('|'))), qPrintable(taken));
    } else {
        const auto line = screen::missingFontLine(gamesFont());
        std::printf("%s", line ? line->c_str() : kNothing);
    }
    std::fflush(stdout);
    std::_Exit(0);
}();

[[maybe_unused]] const bool kQt = testing_support::registerQtEnvironment();

TEST(FontCheckTest, TheGamesOwnFontListHasTheCaptions)
{
    EXPECT_TRUE(screen::captionsHaveAFont(gamesFont()));
    EXPECT_EQ(screen::missingFontLine(gamesFont()), std::nullopt);
}

// Every text the game shows, in the font it is shown in, draws the same pixels in the one
// installed family as in the whole list: the captions (the labels' also narrowed to their
// boxes, as they are painted), the buttons', the messages and their title.
TEST(UiFamiliesTest, EveryTextDrawsTheSameInTheInstalledFamilyAsInTheWholeList)
{
    struct Text {
        QString text;
        screen::Font font;
        int fitWidth; // the label's width in logical pixels; 0 for a text not narrowed
    };
    std::vector<Text> texts;
    for (const screen::Element& e : screen::kLayout) {
        if (!e.caption.empty())
            texts.push_back({screen::toQString(e.caption), e.font,
                             e.kind == screen::Kind::Label ? e.width / screen::kTwipsPerPixel : 0});
    }
    for (std::string_view message : race::kWinnerMessages) {
        if (!message.empty())
            texts.push_back({screen::toQString(message), screen::Font{}, 0});
    }
    for (std::string_view text : {race::kHitMessage, race::kMissMessage, screen::kApplicationTitle})
        texts.push_back({screen::toQString(text), screen::Font{}, 0});

    const QStringList installed = screen::installedUiFamilies();
    ASSERT_EQ(installed.size(), 1) << "none of the game's families is installed here";
    const auto drawn = [](const QFont& font, const QString& text, qreal scale) {
        const QSize size = QFontMetrics(font).size(0, text) + QSize(8, 8);
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setFont(font);
        p.drawText(QRectF(QPointF(), size), Qt::AlignCenter, text);
        return image;
    };
    for (const Text& t : texts) {
        QFont whole = screen::uiFont(t.font);
        QFont alone = screen::uiFont(t.font, installed);
        if (t.fitWidth > 0) {
            whole = screen::fittedFont(whole, t.text, t.fitWidth);
            alone = screen::fittedFont(alone, t.text, t.fitWidth);
        }
        EXPECT_EQ(alone.stretch(), whole.stretch()) << qPrintable(t.text);
        EXPECT_EQ(QFontInfo(alone).family(), QFontInfo(whole).family()) << qPrintable(t.text);
        for (qreal scale : {1.0, 1.5, 2.0})
            EXPECT_TRUE(drawn(alone, t.text, scale) == drawn(whole, t.text, scale))
                << qPrintable(t.text) << " at scale " << scale;
    }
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
    // The families the game gives its fonts, joined by "|"; nullptr where that is the family
    // Qt takes from the whole list, alone, whichever it is on this system.
    const char* families;

    friend void PrintTo(const FontSet& f, std::ostream* os) { *os << f.name; }
};

class FontSetTest : public ::testing::TestWithParam<FontSet> {
protected:
    fs::path folder = fs::temp_directory_path() / ("horserace-fonts-" + std::to_string(::getpid()));
    std::string emptyFolder = (folder / "empty").string();

    void SetUp() override { fs::create_directories(folder / "empty"); }
    void TearDown() override { fs::remove_all(folder); }

    // The folder fontconfig is to be given, or nullptr for the system's own configuration.
    const char* fontFolder()
    {
        const char* fontFolder = GetParam().fontFolder;
        if (fontFolder && std::string_view(fontFolder) == "empty")
            return emptyFolder.c_str();
        if (fontFolder) {
            EXPECT_TRUE(fs::is_directory(fontFolder)) << fontFolder << " is not installed";
        }
        return fontFolder;
    }

    // What the child says of `what` in a process whose fontconfig knows `fontFolder` alone.
    std::string askedWith(const char* what, const char* fontFolder)
    {
        std::vector<std::string> variables{std::string(kChildVariable) + "=" + what};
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
    EXPECT_EQ(askedWith("check", fontFolder()), GetParam().line.value_or(kNothing));
}

// The game's fonts name the family Qt would take from the whole list, alone; with none of
// the list installed they keep the list, for fontconfig's stand-ins.
TEST_P(FontSetTest, TheGamesFontsAreGivenTheFirstInstalledFamilyAloneOrElseTheWholeList)
{
    const std::string said = askedWith("families", fontFolder());
    const std::size_t newline = said.find('\n');
    ASSERT_NE(newline, std::string::npos) << said;
    const std::string families = said.substr(0, newline);
    const std::string taken = said.substr(newline + 1);
    if (GetParam().families) {
        EXPECT_EQ(families, GetParam().families);
    } else {
        EXPECT_EQ(QString::fromStdString(families).compare(QString::fromStdString(taken), Qt::CaseInsensitive), 0)
            << families << " where Qt takes " << taken << " from the whole list";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, FontSetTest,
    ::testing::Values(FontSet{"the_usual_fonts", nullptr, std::nullopt, nullptr},
                      FontSet{"the_free_gothic_alone", "/usr/share/fonts/opentype/ipafont-gothic", std::nullopt,
                              "IPAPGothic"},
                      FontSet{"a_latin_font_alone", "/usr/share/fonts/truetype/dejavu",
                              "horserace: no installed font has the Japanese characters of the captions, which show "
                              "as boxes; the game wants the font \"ＭＳ Ｐゴシック\", and the Debian package "
                              "fonts-ipafont-gothic provides one like it",
                              "ＭＳ Ｐゴシック|MS PGothic|IPAPGothic|Noto Sans CJK JP|sans-serif"},
                      // "empty": a folder of the test's own with nothing in it.
                      FontSet{"no_font_at_all", "empty",
                              "horserace: no font is installed at all, so every caption, message and button shows "
                              "as boxes; the Debian package fonts-ipafont-gothic provides the one the game wants",
                              "ＭＳ Ｐゴシック|MS PGothic|IPAPGothic|Noto Sans CJK JP|sans-serif"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
