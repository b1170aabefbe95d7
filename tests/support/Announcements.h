#pragma once

// What the player reads at the finish, written out here as the player sees it rather than
// taken from the rules' own table, so that a wrong entry there cannot agree with itself.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Index n holds runner n's announcement; index 0 is unused.
constexpr std::array<std::string_view, 10> kWinnerTexts{
    "",
    "一着は１番でした。",
    "一着は２番でした。",
    "一着は３番でした。",
    "一着は４番でした。",
    "一着は５番でした。",
    "一着は６番でした。",
    "一着は７番でした。",
    "一着は８番でした。",
    "一着は９番でした。",
};
constexpr std::string_view kHitText = "予想的中！";
constexpr std::string_view kMissText = "予想はずれ";

// The runner a winner's announcement names, or 0 for any other text.
inline int winnerNamedBy(std::string_view text)
{
    for (int n = 1; n < static_cast<int>(kWinnerTexts.size()); ++n) {
        if (text == kWinnerTexts[static_cast<std::size_t>(n)])
            return n;
    }
    return 0;
}

// Succeeds when the messages are one or more pairs of a winner's announcement and the
// verdict on `pick` for that winner, the winners in lane order as a dead heat announces
// them; `winners` receives them.
inline ::testing::AssertionResult announcedInPairs(const std::vector<std::string>& messages, int pick,
                                                   std::vector<int>& winners)
{
    winners.clear();
    if (messages.empty() || messages.size() % 2 != 0)
        return ::testing::AssertionFailure() << messages.size() << " messages, not pairs of winner and verdict";
    for (std::size_t i = 0; i < messages.size(); i += 2) {
        const int winner = winnerNamedBy(messages[i]);
        if (winner == 0)
            return ::testing::AssertionFailure() << "message " << i << " '" << messages[i] << "' names no winner";
        if (!winners.empty() && winner <= winners.back())
            return ::testing::AssertionFailure() << "runner " << winner << " announced after runner " << winners.back();
        const std::string_view verdict = winner == pick ? kHitText : kMissText;
        if (messages[i + 1] != verdict)
            return ::testing::AssertionFailure()
                << "after runner " << winner << " came '" << messages[i + 1] << "', not '" << verdict << "'";
        winners.push_back(winner);
    }
    return ::testing::AssertionSuccess();
}

} // namespace testing_support
