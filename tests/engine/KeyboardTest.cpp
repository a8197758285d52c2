// Keyboard voices as the modules see them: the gate, pitch and held-note
// signals after each 32-sample sub-block.

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
lw::MidiEvent on(int note, int velocity = 100)
{
    return { 0, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity) };
}
lw::MidiEvent off(int note)
{
    return { 0, 0x80, static_cast<uint8_t>(note), 0 };
}
lw::MidiEvent cc(int controller, int value)
{
    return { 0, 0xB0, static_cast<uint8_t>(controller), static_cast<uint8_t>(value) };
}

class Keyboard : public ::testing::Test
{
protected:
    lw::Engine engine;
    std::vector<float> left = std::vector<float>(64), right = std::vector<float>(64);

    void voices(int n)
    {
        engine.requestedVoices.store(n);
        subBlock({});
    }

    // Renders one sub-block with the events at its start.
    void subBlock(std::vector<lw::MidiEvent> events)
    {
        engine.process(left.data(), right.data(), 32, events.data(), static_cast<int>(events.size()), lw::Transport {});
    }

    float gate(int voice) const { return engine.keyboardGate().data[voice][0]; }
    float pitch(int voice) const { return engine.keyboardPitch().data[voice][0]; }
    int note(int voice) const { return engine.voice(voice).note; }
    std::vector<int> held() const { return std::vector<int>(engine.heldNoteList(), engine.heldNoteList() + engine.heldNoteCount()); }
};

TEST_F(Keyboard, NoteOnWithVelocityZeroIsANoteOff)
{
    voices(8);
    subBlock({ on(60) });
    EXPECT_FLOAT_EQ(gate(0), 10.0f);
    subBlock({ on(60, 0) });
    EXPECT_FLOAT_EQ(gate(0), 0.0f);
    EXPECT_TRUE(held().empty());
}

TEST_F(Keyboard, PitchFollowsNoteAndBend)
{
    voices(8);
    subBlock({ on(72) });
    EXPECT_FLOAT_EQ(pitch(0), 1.0f);
    subBlock({ { 0, 0xE0, 0, 0 } });
    EXPECT_NEAR(pitch(0), 1.0f - 1.0f / 6.0f, 1e-6);
    EXPECT_NEAR(pitch(1), -1.0f / 6.0f, 1e-6); // a never-played voice sits at 0 V plus the bend
    subBlock({ { 0, 0xE0, 0, 64 } });
    EXPECT_FLOAT_EQ(pitch(0), 1.0f);
}

TEST_F(Keyboard, NinthKeyStealsTheOldestVoiceWithAGap)
{
    voices(8);
    for (int i = 0; i < 8; ++i)
        subBlock({ on(60 + i) });
    subBlock({ on(80) });
    EXPECT_EQ(note(0), 80);
    EXPECT_FLOAT_EQ(gate(0), 0.0f);
    subBlock({});
    EXPECT_FLOAT_EQ(gate(0), 10.0f);
    for (int v = 1; v < 8; ++v)
        EXPECT_FLOAT_EQ(gate(v), 10.0f);
}

TEST_F(Keyboard, RepeatedKeyRestartsTheSameVoice)
{
    voices(8);
    subBlock({ on(60) });
    subBlock({ on(60) });
    EXPECT_FLOAT_EQ(gate(0), 0.0f);
    EXPECT_FLOAT_EQ(gate(1), 0.0f);
    subBlock({});
    EXPECT_FLOAT_EQ(gate(0), 10.0f);
    subBlock({ off(60) });
    EXPECT_FLOAT_EQ(gate(0), 0.0f);
}

TEST_F(Keyboard, VoiceAllocationPrefersUnusedThenOldestReleased)
{
    voices(8);
    subBlock({ on(60) });
    subBlock({ off(60) });
    subBlock({ on(62) });
    subBlock({ off(62) });
    subBlock({ on(64) });
    EXPECT_EQ(note(0), 60);
    EXPECT_EQ(note(1), 62);
    EXPECT_EQ(note(2), 64);
    subBlock({ off(64) });
    for (int i = 0; i < 5; ++i)
    {
        subBlock({ on(70 + i) });
        subBlock({ off(70 + i) });
    }
    // All eight used once; the released voice started longest ago is voice 0.
    subBlock({ on(90) });
    EXPECT_EQ(note(0), 90);
    // A note still on a voice goes back to it, gated or not.
    subBlock({ on(62) });
    EXPECT_EQ(note(1), 62);
}

TEST_F(Keyboard, MonoIsLegatoAndReturnsToHeldKey)
{
    voices(1);
    subBlock({ on(60) });
    subBlock({ on(64) });
    EXPECT_EQ(note(0), 64);
    EXPECT_FLOAT_EQ(gate(0), 10.0f);
    subBlock({ off(64) });
    EXPECT_EQ(note(0), 60);
    EXPECT_FLOAT_EQ(gate(0), 10.0f);
    subBlock({ off(60) });
    EXPECT_FLOAT_EQ(gate(0), 0.0f);
}

TEST_F(Keyboard, SustainPedalHoldsAndReleases)
{
    for (int n : { 1, 8 })
    {
        voices(n);
        subBlock({ cc(64, 127), on(60) });
        subBlock({ off(60) });
        EXPECT_FLOAT_EQ(gate(0), 10.0f) << n;
        subBlock({ cc(64, 0) });
        EXPECT_FLOAT_EQ(gate(0), 0.0f) << n;
    }
}

TEST_F(Keyboard, AllNotesOffClosesGatesButKeepsThePedal)
{
    voices(8);
    subBlock({ cc(64, 127), on(60), on(64) });
    subBlock({ cc(123, 0) });
    EXPECT_FLOAT_EQ(gate(0), 0.0f);
    EXPECT_FLOAT_EQ(gate(1), 0.0f);
    EXPECT_TRUE(held().empty());
    // The pedal is still down: a released key keeps sounding.
    subBlock({ on(67) });
    subBlock({ off(67) });
    EXPECT_FLOAT_EQ(gate(0) + gate(1) + gate(2), 10.0f);
}

TEST_F(Keyboard, KeyPressureOnlyReachesGatedVoicesOfThatNote)
{
    voices(8);
    subBlock({ on(60), on(62) });
    subBlock({ off(62), { 0, 0xA0, 62, 127 }, { 0, 0xA0, 61, 127 }, { 0, 0xA0, 60, 64 } });
    EXPECT_NEAR(engine.voice(0).pressure, 64.0f / 127.0f, 1e-6);
    EXPECT_FLOAT_EQ(engine.voice(1).pressure, 0.0f);
}

TEST_F(Keyboard, HeldStackKeepsThirtyTwoKeys)
{
    voices(8);
    std::vector<lw::MidiEvent> keys;
    for (int i = 0; i < 33; ++i)
        keys.push_back(on(30 + i));
    subBlock(keys);
    ASSERT_EQ(held().size(), 32u);
    EXPECT_EQ(held().back(), 61);
    EXPECT_EQ(note(0), 62); // the 33rd key still sounds: it took the oldest voice
    subBlock({});
    EXPECT_FLOAT_EQ(gate(0), 10.0f);
    subBlock({ off(62) }); // and is not in the stack
    EXPECT_EQ(held().size(), 32u);
    subBlock({ off(30) });
    EXPECT_EQ(held().front(), 31);
}

TEST_F(Keyboard, ChangingTheVoiceCountEndsEveryVoice)
{
    voices(8);
    subBlock({ on(60), on(64) });
    engine.requestedVoices.store(4);
    subBlock({});
    EXPECT_EQ(engine.activeVoiceCount(), 4);
    EXPECT_FLOAT_EQ(gate(0), 0.0f);
    EXPECT_TRUE(held().empty());
}

TEST_F(Keyboard, RequestedVoicesAreLimitedToOneToEight)
{
    for (auto [requested, active] : { std::pair { 0, 1 }, { 12, 8 }, { -5, 1 }, { 3, 3 } })
    {
        engine.requestedVoices.store(requested);
        subBlock({});
        EXPECT_EQ(engine.activeVoiceCount(), active) << requested;
        EXPECT_EQ(engine.keyboardGate().voices, active);
    }
}

// A host sends note-off and note-on of a repeated note at the same position.
TEST_F(Keyboard, OffAndOnInOneSubBlockStillRetriggers)
{
    for (int n : { 1, 8 })
    {
        voices(n);
        subBlock({ on(60) });
        subBlock({ off(60), on(60) });
        EXPECT_FLOAT_EQ(gate(0), 0.0f) << n;
        subBlock({});
        EXPECT_FLOAT_EQ(gate(0), 10.0f) << n;
    }
}

TEST_F(Keyboard, NoteAfterAVoiceCountChangeStillGetsAGap)
{
    voices(8);
    subBlock({ on(60) });
    engine.requestedVoices.store(4);
    subBlock({ on(62) });
    EXPECT_FLOAT_EQ(gate(0), 0.0f);
    subBlock({});
    EXPECT_FLOAT_EQ(gate(0), 10.0f);
}

TEST_F(Keyboard, OnAndOffInOneSubBlockStillOpenTheGateOnce)
{
    for (int n : { 1, 8 })
    {
        voices(n);
        subBlock({ on(60), off(60) });
        EXPECT_FLOAT_EQ(gate(0), 10.0f) << n;
        subBlock({});
        EXPECT_FLOAT_EQ(gate(0), 0.0f) << n;
    }
}

TEST_F(Keyboard, RetriggerAndReleaseInOneSubBlockShowGapThenPulse)
{
    voices(8);
    subBlock({ on(60) });
    subBlock({ on(60), off(60) });
    EXPECT_FLOAT_EQ(gate(0), 0.0f);
    subBlock({});
    EXPECT_FLOAT_EQ(gate(0), 10.0f);
    subBlock({});
    EXPECT_FLOAT_EQ(gate(0), 0.0f);
}

TEST_F(Keyboard, SmoothedGateRisesWithTwoAndFallsWithThirtyMilliseconds)
{
    engine.prepare(48000.0);
    voices(8);
    subBlock({ on(60) });
    subBlock({});
    subBlock({}); // 96 samples = one 2 ms time constant
    EXPECT_NEAR(engine.keyboardGateLevel().data[0][31], 1.0 - std::exp(-1.0), 0.01);
    for (int i = 0; i < 20; ++i)
        subBlock({});
    subBlock({ off(60) });
    for (int i = 0; i < 44; ++i)
        subBlock({}); // 45 sub-blocks = 1440 samples = 30 ms
    EXPECT_NEAR(engine.keyboardGateLevel().data[0][31], std::exp(-1.0), 0.01);
}

// Held long, the smoothed gate comes to rest just at the top, the same in
// every sample, and a release and a new note after the rest still move it.
TEST_F(Keyboard, SmoothedGateRestsWhileHeldAndMovesAgainOnTheNextKey)
{
    engine.prepare(48000.0);
    voices(8);
    subBlock({ on(60) });
    for (int i = 0; i < 200; ++i)
        subBlock({});
    const float* level = engine.keyboardGateLevel().data[0];
    const float top = level[0];
    EXPECT_GT(top, 0.9999999f);
    EXPECT_LE(top, 1.0f);
    for (int s = 0; s < lw::subBlockSize; ++s)
        EXPECT_EQ(level[s], top) << s;

    subBlock({ off(60) });
    EXPECT_LT(level[0], top);
    EXPECT_LT(level[31], level[0]);
    const float released = level[31];
    subBlock({});
    EXPECT_LT(level[0], released);

    const float lowest = level[31];
    subBlock({ on(60) });
    EXPECT_GT(level[0], lowest);
    EXPECT_GT(level[31], level[0]);
}
// Short sub-blocks can leave the level resting where whole ones would still
// move it: after a long hold in pieces of 16, whole sub-blocks carry it on to
// where a hold in whole sub-blocks rests.
TEST_F(Keyboard, SmoothedGateRestingInShortSubBlocksMovesOnInWholeOnes)
{
    engine.prepare(48000.0);
    voices(8);
    subBlock({ on(60) });
    for (int i = 0; i < 400; ++i)
        subBlock({});
    const float wholeRest = engine.keyboardGateLevel().data[0][0];

    subBlock({ off(60) });
    for (int i = 0; i < 10; ++i)
        subBlock({});
    subBlock({ on(60) });
    for (int i = 0; i < 400; ++i)
        engine.process(left.data(), right.data(), 16, nullptr, 0, lw::Transport {});
    for (int i = 0; i < 400; ++i)
        subBlock({});
    EXPECT_EQ(engine.keyboardGateLevel().data[0][0], wholeRest);
}
} // namespace
