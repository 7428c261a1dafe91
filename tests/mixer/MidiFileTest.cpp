// Standard MIDI Files: what is written reads back, files of other programs' shapes (type 1 with a tempo
// track, running status, SysEx, tempo changes, SMPTE time) are read into the right seconds, and broken
// files are refused with their reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "platform/mixer/MidiFile.h"

namespace engine {
namespace {

std::vector<uint8_t> File(uint16_t format, uint16_t division,
                          const std::vector<std::vector<uint8_t>>& tracks) {
    std::vector<uint8_t> out = {'M',
                                'T',
                                'h',
                                'd',
                                0,
                                0,
                                0,
                                6,
                                0,
                                static_cast<uint8_t>(format),
                                0,
                                static_cast<uint8_t>(tracks.size()),
                                static_cast<uint8_t>(division >> 8),
                                static_cast<uint8_t>(division & 0xFF)};
    for (const auto& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, static_cast<uint8_t>(t.size() >> 8),
                               static_cast<uint8_t>(t.size() & 0xFF)});
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

TEST(MidiFile, WhatIsWrittenReadsBackWithItsTempoSignatureAndNotes) {
    MidiSong song;
    song.ticksPerQuarter = 960;
    song.bpm = 97;
    song.beatsPerBar = 7;
    song.name = "Take 1";
    song.notes = {{0, 0, 9, 36, 127}, {480, 0, 9, 38, 64}, {480, 0, 9, 42, 1}, {200000, 0, 9, 49, 100}};
    song.endTick = 210000;
    auto read = ParseMidi(EncodeMidi(song));
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_EQ(read->ticksPerQuarter, 960);
    EXPECT_NEAR(read->bpm, 97, 0.001);
    EXPECT_EQ(read->beatsPerBar, 7);
    EXPECT_EQ(read->name, "Take 1");
    EXPECT_EQ(read->endTick, 210000);
    ASSERT_EQ(read->notes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read->notes[i].tick, song.notes[i].tick);
        EXPECT_EQ(read->notes[i].note, song.notes[i].note);
        EXPECT_EQ(read->notes[i].velocity, song.notes[i].velocity);
        EXPECT_EQ(read->notes[i].channel, 9);
        // The file holds the tempo in whole microseconds a quarter note: 618557 for 97 BPM.
        EXPECT_NEAR(read->notes[i].seconds, song.notes[i].tick * 618557e-6 / 960, 1e-9);
    }
}

TEST(MidiFile, ARepeatedNoteEndsBeforeItsNextHit) {
    MidiSong song;
    song.notes = {{0, 0, 9, 38, 100}, {10, 0, 9, 38, 100}};
    const std::vector<uint8_t> bytes = EncodeMidi(song);
    auto read = ParseMidi(bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->notes.size(), 2u);
    EXPECT_EQ(read->notes[1].tick, 10);
}

TEST(MidiFile, ATypeOneFileWithATempoTrackRunningStatusAndSysex) {
    // Track 1: 120 BPM, then 60 BPM from tick 960. Track 2: SysEx, then notes in running status on
    // channel 10.
    const std::vector<uint8_t> tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x87, 0x40, 0xFF,
                                        0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    const std::vector<uint8_t> drums = {
        0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x00, 0x99,
        0x24, 0x64, 0x87, 0x40, 0x26, 0x50,  // running status: a note-on at 960
        0x87, 0x40, 0x26, 0x00,              // velocity 0: a note-off, not a note
        0x00, 0x89, 0x24, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    auto read = ParseMidi(File(1, 960, {tempo, drums}));
    ASSERT_TRUE(read) << read.ErrorText();
    ASSERT_EQ(read->notes.size(), 2u);
    EXPECT_EQ(read->notes[0].note, 36);
    EXPECT_DOUBLE_EQ(read->notes[0].seconds, 0.0);
    EXPECT_EQ(read->notes[1].note, 38);
    EXPECT_EQ(read->notes[1].velocity, 0x50);
    EXPECT_NEAR(read->notes[1].seconds, 0.5, 1e-9);
    EXPECT_NEAR(read->bpm, 120, 1e-9);
}

TEST(MidiFile, SmpteTimeCountsFixedFractionsOfASecond) {
    // 25 frames a second, 40 ticks a frame: a millisecond a tick.
    const std::vector<uint8_t> track = {0x00, 0x99, 0x26, 0x40, 0x83, 0x74, 0x99,
                                        0x24, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    auto read = ParseMidi(File(0, static_cast<uint16_t>((0xE7 << 8) | 40), {track}));
    ASSERT_TRUE(read) << read.ErrorText();
    ASSERT_EQ(read->notes.size(), 2u);
    EXPECT_NEAR(read->notes[1].seconds, 0.5, 1e-9);
}

TEST(MidiFile, BrokenFilesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> good = {0x00, 0x99, 0x26, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> shortTrack = File(0, 960, {good});
    shortTrack.resize(shortTrack.size() - 3);
    const Case cases[] = {
        {"empty", {}, "not a Standard MIDI File"},
        {"a WAV file",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0},
         "not a Standard MIDI File"},
        {"type 2", File(2, 960, {good}), "type 2"},
        {"no division", File(0, 0, {good}), "division is zero"},
        {"cut short", shortTrack, "cut short"},
        {"no track", File(0, 960, {}), "no track"},
        {"data first", File(0, 960, {{0x00, 0x40, 0x40}}), "data byte where an event should start"},
        {"long number", File(0, 960, {{0xFF, 0xFF, 0xFF, 0xFF, 0x00}}), "time"},
        {"zero tempo", File(0, 960, {{0x00, 0xFF, 0x51, 0x03, 0, 0, 0}}), "tempo of zero"},
        {"big data byte", File(0, 960, {{0x00, 0x99, 0x26, 0x80}}), "above 127"},
        {"meta too long", File(0, 960, {{0x00, 0xFF, 0x03, 0x10, 'a'}}), "inside a meta event"},
        {"message cut", File(0, 960, {{0x00, 0x99, 0x26}}), "inside a message"},
    };
    for (const Case& c : cases) {
        auto read = ParseMidi(c.bytes);
        ASSERT_FALSE(read) << c.name;
        EXPECT_NE(read.ErrorText().find(c.reason), std::string::npos) << c.name << ": " << read.ErrorText();
    }
}

// Files damaged at random (bytes changed, cut short, stretched) are read or refused, never misread past
// their end: under the sanitizers any read outside the file fails the test. The seed is printed and
// PULVANO_TEST_SEED sets it.
TEST(MidiFile, DamagedFilesAreReadOrRefusedNeverOverrun) {
    const char* text = std::getenv("PULVANO_TEST_SEED");
    const unsigned seed = text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 20270103u;
    std::printf("midi file seed: %u (PULVANO_TEST_SEED)\n", seed);
    std::mt19937 random(seed);
    MidiSong song;
    song.name = "damaged";
    for (int i = 0; i < 64; ++i)
        song.notes.push_back({i * 120, 0, 9, static_cast<uint8_t>(35 + i % 40), static_cast<uint8_t>(1 + i)});
    const std::vector<uint8_t> good = EncodeMidi(song);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int c = 0; c < changes; ++c) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        if (random() % 4 == 0) bytes.resize(random() % bytes.size());
        if (random() % 8 == 0) bytes.insert(bytes.end(), random() % 64, static_cast<uint8_t>(random()));
        // Copied to a buffer of its own size, so that the sanitizers see any read beyond it.
        auto exact = std::make_unique<uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), exact.get());
        auto parsed = ParseMidi(std::span<const uint8_t>(exact.get(), bytes.size()));
        if (parsed) {
            read++;
            for (const MidiNote& n : parsed->notes) {
                ASSERT_LT(n.note, 128);
                ASSERT_GE(n.velocity, 1);
                ASSERT_LT(n.channel, 16);
                ASSERT_GE(n.seconds, 0.0);
            }
        } else {
            EXPECT_FALSE(parsed.ErrorText().empty());
        }
    }
    std::printf("%d of 3000 damaged files read\n", read);
}

}  // namespace
}  // namespace engine
