#pragma once

// What a screen reader is told about the game: the window, the buttons, the painted scene and
// the moments of a race. The runners' looks are generated from the art recipe the pictures
// are painted from.

#include "screen/Layout.h"
#include "screen/RunnerLooks.h"

#include <array>
#include <string>
#include <string_view>

namespace screen {

constexpr std::string_view coatName(Coat coat)
{
    switch (coat) {
    case Coat::Bay:
        return "鹿毛";
    case Coat::Grey:
        return "芦毛";
    case Coat::Chestnut:
        return "栗毛";
    case Coat::Brown:
        return "黒鹿毛";
    case Coat::Black:
        return "青毛";
    }
    return {};
}

constexpr std::string_view headGearName(HeadGear gear)
{
    return gear == HeadGear::Bridle ? "頭絡" : "メンコ";
}

constexpr std::string_view faceMarkName(FaceMark mark)
{
    switch (mark) {
    case FaceMark::None:
        return {};
    case FaceMark::Star:
        return "星";
    case FaceMark::Blaze:
        return "流星";
    case FaceMark::Snip:
        return "鼻白";
    }
    return {};
}

// "１番の馬": the option button's caption names the runner.
inline std::string runnerName(int runner)
{
    return std::string(kLayout[optionElement(runner)].caption) + "の馬";
}

// "３番、栗毛、鼻白、白い脚２本、白の頭絡。紺のゼッケンに黄色の番号。"
inline std::string runnerDescription(int runner)
{
    constexpr std::string_view digits[] = {"０", "１", "２", "３", "４"};
    const RunnerLook& look = kRunnerLooks[static_cast<std::size_t>(runner - 1)];
    std::string text(kLayout[optionElement(runner)].caption);
    text += "、";
    text += coatName(look.coat);
    text += "、";
    if (look.face != FaceMark::None) {
        text += faceMarkName(look.face);
        text += "、";
    }
    if (look.whiteSocks > 0) {
        text += "白い脚";
        text += digits[look.whiteSocks];
        text += "本、";
    }
    text += look.gearColour;
    text += "の";
    text += headGearName(look.gear);
    text += "。紺のゼッケンに黄色の番号。";
    return text;
}

// Read with the window's name as the game opens: one sentence, heard before the player acts.
constexpr std::string_view kGameDescription = "９頭の競馬で一着の馬を予想するゲームです。";
// How a race goes, for a reader that asks: the window's help, and its status line until the
// first announcement.
constexpr std::string_view kGameHelp
    = "１番から９番のどれかを選んで「スタート」を押すと、ファンファーレの９秒後にゲートが開いてレースが始まり、"
      "一着の馬と予想の当たり外れが知らされます。";
constexpr std::string_view kOptionDescription = "この番号の馬が一着になると予想します。";
constexpr std::string_view kStartDescription = "予想を決めてレースを始めます。";
constexpr std::string_view kQuitDescription = "ゲームを終わります。";

constexpr std::string_view kGateName = "ゲート";
constexpr std::string_view kGateDescription = "９頭が入った発馬機。スタートの９秒後に開きます。";
constexpr std::string_view kFinishLineName = "決勝線";
constexpr std::string_view kFinishLineDescription = "GOAL の下の赤い線。鼻先が最初にここを越えた馬が一着です。";
constexpr std::string_view kGoalDescription = "ゴールの看板。";
constexpr std::string_view kStretchMarkerDescription = "ゴール前の標識。ここを過ぎた馬は速さが変わります。";

// The moments of a race that nothing else tells without sound.
constexpr std::string_view kAnnounceStart
    = "スタート。ファンファーレが鳴っています。９秒後にゲートが開きます。それまで予想を変えられます。";
constexpr std::string_view kAnnounceGateOpen = "ゲートが開きました。レースが始まりました。";
constexpr std::string_view kAnnounceFinished = "レースが終わりました。「終了」でゲームを閉じます。";
// The window's status line, which a reader can be asked to read: how a race goes until the
// first announcement, then the newest announcement.
constexpr std::string_view kStatusLineName = "案内";
// Where the focus goes when the option that held it vanishes: the track, read by its name
// alone.
constexpr std::string_view kTrackName = "コース";

// Said after the verdict's own text: the runner the player picked, which the verdict does not
// name. "予想は３番でした。"
inline std::string pickStatement(int picked)
{
    if (picked < 1 || picked > kRunnerCount)
        return "予想はありませんでした。";
    return "予想は" + std::string(kLayout[optionElement(picked)].caption) + "でした。";
}

} // namespace screen
