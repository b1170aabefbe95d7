// The pre-race fanfare: a solo trumpet call on the open notes of a bugle, a held top note
// while timpani and snare roll up, then the flourish of trumpets, horns and trombones with a cadence and a final
// button on the tonic. All in C major, about seven seconds.
#include "SoundCues.h"

#include "MidiFile.h"

#include <cmath>
#include <vector>

namespace soundgen {

namespace {

constexpr int kTicksPerBeat = 480;
constexpr double kCallTempo = 120.0;
constexpr double kFlourishTempo = 132.0;
constexpr double kFlourishBeat = 8.0;
constexpr double kEndBeat = 15.0;
// The synthesiser keeps long cymbal and timpani releases alive, inaudibly, for ten seconds
// more, rendering all through the race; from the last note they fade out over a beat and a
// half, then are silenced, and the file ends.
constexpr double kSilenceBeat = kEndBeat + 1.5;
constexpr int kFadeSteps = 24;

constexpr int kTrumpetProgram = 56;
constexpr int kTromboneProgram = 57;
constexpr int kHornProgram = 60;
constexpr int kTimpaniProgram = 47;

constexpr int kLeadChannel = 0;
constexpr int kSecondChannel = 1;
constexpr int kHornChannel = 2;
constexpr int kTimpaniChannel = 3;
constexpr int kTromboneChannel = 4;
constexpr int kDrumChannel = 9;

constexpr int kControllerBank = 0;
constexpr int kControllerVolume = 7;
constexpr int kControllerPan = 10;
constexpr int kControllerExpression = 11;
constexpr int kControllerReverb = 91;
constexpr int kControllerAllSoundOff = 120;

constexpr int kBassDrum = 36;
constexpr int kSnare = 38;
constexpr int kCrash = 49;

constexpr int kTimpaniLow = 43; // G2
constexpr int kTimpaniHigh = 48; // C3

std::uint32_t tickAt(double beat)
{
    return static_cast<std::uint32_t>(std::lround(beat * kTicksPerBeat));
}

struct Note {
    double beat;
    double length;
    int key;
    int velocity;
};

// Brass tongue their notes apart: each sounds for this share of its written length.
constexpr double kArticulation = 0.86;

void play(MidiTrack& track, int channel, const std::vector<Note>& notes)
{
    for (const Note& n : notes) {
        const double sounding = n.length > 1.0 ? n.length - 0.08 : n.length * kArticulation;
        track.note(tickAt(n.beat), tickAt(sounding), channel, n.key, n.velocity);
    }
}

// The soundfont's bank of the second trumpet, a second player with a pitch and vibrato of
// its own; a synthesiser without it falls back to bank 0.
constexpr int kSecondPlayerBank = 1;

void setUpChannel(MidiTrack& track, int channel, int program, int volume, int pan, int bank = 0)
{
    if (bank != 0)
        track.controlChange(0, channel, kControllerBank, bank);
    if (program >= 0)
        track.programChange(0, channel, program);
    track.controlChange(0, channel, kControllerVolume, volume);
    track.controlChange(0, channel, kControllerPan, pan);
    track.controlChange(0, channel, kControllerExpression, 127);
    track.controlChange(0, channel, kControllerReverb, 56);
}

// Repeated strokes every `step` beats with velocity moving linearly from `from` to `to`.
void roll(MidiTrack& track, int channel, int key, double start, double end, double step, int from, int to)
{
    const int strokes = static_cast<int>(std::lround((end - start) / step));
    for (int i = 0; i < strokes; ++i) {
        const double share = strokes > 1 ? static_cast<double>(i) / (strokes - 1) : 1.0;
        const int velocity = static_cast<int>(std::lround(from + (to - from) * share));
        track.note(tickAt(start + i * step), tickAt(step * 0.9), channel, key, velocity);
    }
}

MidiTrack conductorTrack()
{
    MidiTrack track("Fanfare");
    track.timeSignature(0, 4, 4);
    track.tempo(0, kCallTempo);
    track.tempo(tickAt(kFlourishBeat), kFlourishTempo);
    for (int channel : {kLeadChannel, kSecondChannel, kHornChannel, kTromboneChannel, kTimpaniChannel, kDrumChannel}) {
        for (int step = 1; step <= kFadeSteps; ++step) {
            const double share = static_cast<double>(step) / kFadeSteps;
            track.controlChange(tickAt(kEndBeat + (kSilenceBeat - kEndBeat) * share), channel, kControllerExpression,
                                static_cast<int>(std::lround(127 * (1 - share))));
        }
        track.controlChange(tickAt(kSilenceBeat), channel, kControllerAllSoundOff, 0);
    }
    return track;
}

MidiTrack leadTrumpet()
{
    MidiTrack track("Trumpet 1");
    setUpChannel(track, kLeadChannel, kTrumpetProgram, 80, 54);
    constexpr double kTriplet = 1.0 / 3.0;
    play(track, kLeadChannel,
         {
             // The call: a rising triplet pickup, a dotted figure, and a climb to the top C.
             {0.0, kTriplet, 67, 96},
             {kTriplet, kTriplet, 67, 88},
             {2 * kTriplet, kTriplet, 72, 100},
             {1.0, 0.75, 76, 110},
             {1.75, 0.25, 72, 96},
             {2.0, 1.0, 79, 118},
             {3.0, kTriplet, 76, 100},
             {3.0 + kTriplet, kTriplet, 76, 92},
             {3.0 + 2 * kTriplet, kTriplet, 76, 100},
             {4.0, 0.5, 72, 104},
             {4.5, 0.5, 76, 108},
             {5.0, kTriplet, 79, 110},
             {5.0 + kTriplet, kTriplet, 76, 100},
             {5.0 + 2 * kTriplet, kTriplet, 79, 110},
             {6.0, 1.6, 84, 120},
             // The flourish.
             {8.0, 0.5, 84, 124},
             {8.5, 0.25, 79, 108},
             {8.75, 0.25, 84, 112},
             {9.0, 0.5, 81, 118},
             {9.5, 0.5, 84, 118},
             {10.0, 0.5, 79, 116},
             {10.5, 0.25, 76, 104},
             {10.75, 0.25, 79, 110},
             {11.0, 0.5, 83, 118},
             {11.5, 0.5, 86, 124},
             {12.0, 2.5, 84, 127},
         });
    return track;
}

MidiTrack secondTrumpet()
{
    MidiTrack track("Trumpet 2");
    setUpChannel(track, kSecondChannel, kTrumpetProgram, 66, 76, kSecondPlayerBank);
    play(track, kSecondChannel,
         {
             {8.0, 0.5, 76, 112},
             {8.5, 0.25, 76, 100},
             {8.75, 0.25, 76, 104},
             {9.0, 0.5, 77, 110},
             {9.5, 0.5, 81, 110},
             {10.0, 0.5, 76, 108},
             {10.5, 0.25, 72, 98},
             {10.75, 0.25, 76, 102},
             {11.0, 0.5, 79, 110},
             {11.5, 0.5, 83, 114},
             {12.0, 2.5, 79, 120},
         });
    return track;
}

struct Chord {
    double beat;
    double length;
    std::vector<int> keys; // lowest first
    int velocity;
};

// The chords under the trumpets: the two lowest notes of each go to the trombones, the
// rest to the horns.
const std::vector<Chord>& chords()
{
    static const std::vector<Chord> kChords = {
        {6.0, 1.9, {48, 55, 60, 64}, 70}, // C, swelling under the held top note
        {8.0, 1.0, {48, 55, 60, 64, 67}, 120}, // C
        {9.0, 1.0, {41, 53, 60, 65, 69}, 116}, // F
        {10.0, 1.0, {43, 55, 60, 64, 67}, 116}, // C over G
        {11.0, 1.0, {43, 55, 59, 62, 65}, 120}, // G7
        {12.0, 2.5, {48, 55, 60, 64, 67, 72}, 124}, // C
    };
    return kChords;
}
constexpr std::size_t kTromboneNotes = 2;

MidiTrack chordSection(const char* name, int channel, int program, int volume, int pan, bool low)
{
    MidiTrack track(name);
    setUpChannel(track, channel, program, volume, pan);
    for (const Chord& chord : chords())
        for (std::size_t k = 0; k < chord.keys.size(); ++k)
            if ((k < kTromboneNotes) == low)
                track.note(tickAt(chord.beat), tickAt(chord.length - 0.06), channel, chord.keys[k], chord.velocity);
    // The first chord enters quietly and grows towards the flourish.
    for (int step = 0; step <= 12; ++step)
        track.controlChange(tickAt(6.0 + step * 0.15), channel, kControllerExpression, 50 + step * 6);
    track.controlChange(tickAt(kFlourishBeat), channel, kControllerExpression, 127);
    return track;
}

MidiTrack horns()
{
    return chordSection("Horns", kHornChannel, kHornProgram, 38, 50, false);
}

MidiTrack trombones()
{
    return chordSection("Trombones", kTromboneChannel, kTromboneProgram, 50, 84, true);
}

MidiTrack timpani()
{
    MidiTrack track("Timpani");
    setUpChannel(track, kTimpaniChannel, kTimpaniProgram, 62, 44);
    play(track, kTimpaniChannel,
         {
             {0.0, 1.0, kTimpaniHigh, 70},
             {2.0, 1.0, kTimpaniLow, 80},
             {4.0, 1.0, kTimpaniHigh, 84},
         });
    roll(track, kTimpaniChannel, kTimpaniLow, 6.0, 8.0, 0.125, 36, 110);
    play(track, kTimpaniChannel,
         {
             {8.0, 0.5, kTimpaniHigh, 127},
             {8.5, 0.5, kTimpaniLow, 104},
             {9.0, 0.5, kTimpaniHigh, 116},
             {9.5, 0.5, kTimpaniHigh, 100},
             {10.0, 0.5, kTimpaniLow, 116},
             {10.5, 0.5, kTimpaniLow, 100},
             {11.0, 0.5, kTimpaniLow, 116},
             {11.5, 0.25, kTimpaniLow, 104},
             {11.75, 0.25, kTimpaniLow, 112},
         });
    roll(track, kTimpaniChannel, kTimpaniHigh, 12.0, 14.0, 0.125, 110, 90);
    play(track, kTimpaniChannel, {{14.0, 0.5, kTimpaniHigh, 127}});
    return track;
}

MidiTrack drums()
{
    MidiTrack track("Drums");
    setUpChannel(track, kDrumChannel, -1, 60, 64);
    roll(track, kDrumChannel, kSnare, 7.0, 8.0, 0.125, 30, 100);
    play(track, kDrumChannel,
         {
             {8.0, 0.5, kSnare, 120},
             {8.5, 0.25, kSnare, 90},
             {8.75, 0.25, kSnare, 96},
             {9.0, 0.5, kSnare, 110},
             {9.5, 0.5, kSnare, 96},
             {10.0, 0.5, kSnare, 110},
             {10.5, 0.25, kSnare, 90},
             {10.75, 0.25, kSnare, 96},
             {11.0, 0.25, kSnare, 104},
             {11.25, 0.25, kSnare, 90},
             {11.5, 0.25, kSnare, 100},
             {11.75, 0.25, kSnare, 110},
             {8.0, 0.5, kBassDrum, 120},
             {12.0, 0.5, kBassDrum, 120},
             {14.0, 0.5, kBassDrum, 127},
             {8.0, 1.0, kCrash, 110},
             {12.0, 1.0, kCrash, 104},
             {14.0, 1.0, kCrash, 120},
         });
    roll(track, kDrumChannel, kSnare, 12.0, 14.0, 0.125, 70, 100);
    return track;
}

} // namespace

bool writeFanfare(const std::string& path)
{
    const std::vector<MidiTrack> tracks = {
        conductorTrack(), leadTrumpet(), secondTrumpet(), horns(), trombones(), timpani(), drums(),
    };
    return writeMidiFile(path, kTicksPerBeat, tracks, tickAt(kSilenceBeat));
}

} // namespace soundgen
