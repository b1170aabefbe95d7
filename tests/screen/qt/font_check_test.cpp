// The captions' font check where a Japanese font is installed (the missing case needs a
// fontconfig of its own: tests/realwindow/font-test.sh).

#include "screen/qt/FontCheck.h"
#include "support/QtSupport.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const bool kQt = testing_support::registerQtEnvironment();

TEST(FontCheckTest, TheGamesOwnFontListHasTheCaptions)
{
    QFont wanted;
    wanted.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    EXPECT_TRUE(screen::captionsHaveAFont(wanted));
    EXPECT_EQ(screen::missingFontLine(wanted), std::nullopt);
}

TEST(FontCheckTest, ALatinFontIsEnoughWhenAJapaneseOneIsInstalledToFallBackTo)
{
    QFont latin;
    latin.setFamilies({QStringLiteral("DejaVu Sans")});
    EXPECT_TRUE(screen::captionsHaveAFont(latin));
}

} // namespace
