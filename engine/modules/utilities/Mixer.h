#pragma once

#include "engine/Module.h"

#include <memory>
#include <vector>

namespace lw
{
// Twelve channels with level, pan and mute into a stereo pair behind a master.
// Each voice of a channel input goes to the same voice of the outputs, so a
// one-voice source is heard once after the output sums the voices.
class Mixer : public Module
{
public:
    static constexpr int channels = 12;

    // Channel c's knobs start at channelParams * c, its input is firstInput + c.
    enum ParamId : int
    {
        levelParam,
        panParam,
        muteParam,
        channelParams,
        masterParam = channelParams * channels,
        paramsLen
    };
    enum InputId : int
    {
        firstInput,
        inputsLen = firstInput + channels
    };
    enum OutputId : int
    {
        leftOutput,
        rightOutput,
        outputsLen
    };
    // Channel c's lamp is firstChannelMeter + c.
    enum MeterId : int
    {
        firstChannelMeter,
        leftMeter = firstChannelMeter + channels,
        rightMeter,
        metersLen
    };

    static ModuleSpec record();

    // Left and right gain reached at the end of the previous call: where the
    // next ramp starts. Zero, so a new mixer fades its channels in.
    float channelGain[channels][2] = {};
    float masterGain = 1.0f;

    // Each channel's gains from its knobs, worked out again only when a knob moves.
    struct ChannelTarget
    {
        float gain = 0.0f, left = 0.0f, right = 0.0f;
    };
    ChannelTarget targets[channels];

    void process(const ProcessContext& context) override;
    // One free strip after the highest patched channel, two to twelve.
    int visibleChannels() const;
    int width() const override;
    int visibleInputs() const override;

private:
    // Every knob as last read; the first read always counts as a move.
    float knobs[paramsLen] = {};
    bool knobsRead = false;

    bool knobsMoved();
    void retarget(int c);
    void render(const ProcessContext& context);
};

// The factory of the "mixer" type.
std::unique_ptr<Module> makeMixer();
} // namespace lw
