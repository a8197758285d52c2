#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Six scaled control voltages plus an offset, DC-coupled, with the sum and its inverse.
// Type "cvmix".
class CvMixer : public Module
{
public:
    static constexpr int channels = 6;

    // Channel k's level is firstLevelParam + k and its input firstInput + k.
    enum ParamId : int
    {
        firstLevelParam,
        offsetParam = firstLevelParam + channels,
        paramsLen
    };
    enum InputId : int
    {
        firstInput,
        inputsLen = firstInput + channels
    };
    enum OutputId : int
    {
        sumOutput,
        invOutput,
        outputsLen
    };
    enum MeterId : int
    {
        sumMeter,
        metersLen
    };

    static ModuleSpec record();

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "cvmix" type.
std::unique_ptr<Module> makeCvMixer();
} // namespace lw
