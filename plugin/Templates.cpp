/*
 * Builds the starter patches as plain patch records, one function per template, each driving a
 * fresh PatchBuilder. A template adds its modules first, keeping the ids addModule returns, then
 * wires cables between those ids by port name, so cables can only follow the modules they name.
 * Each template ends with addStereoOut, which cables into module id 0; the builder never hands out
 * 0 because nextId starts at 1. buildTemplate picks a template by the same index as templateNames,
 * and index 0 or any unknown index yields an empty record.
 */
#include "plugin/Templates.h"

#include "engine/ModuleSpec.h"

#include <algorithm>

namespace
{

// Two oscillators detuned by -6 and +6 on "fine" are blended half and half by the crossfader
// before the filter. Row 0 holds the voice chain and row 1 the mixer and effects, so the x
// positions in row 1 start again at 0.
PatchData subtractive()
{
    PatchBuilder b;
    const int osc1 = b.addModule("vco", 0, { { "form", 2.0f }, { "fine", -6.0f } });
    const int osc2 = b.addModule("vco", 0, { { "form", 2.0f }, { "fine", 6.0f } });
    const int fade = b.addModule("xfade", 0, { { "fade", 0.5f } });
    const int filter = b.addModule("vcf", 0, { { "cutoff", 700.0f }, { "reso", 0.35f }, { "cvdepth", 0.45f }, { "keytrack", 0.3f } });
    const int filterEnv = b.addModule("adsr", 0, { { "a", 0.005f }, { "d", 0.5f }, { "s", 0.25f }, { "r", 0.5f } });
    const int ampEnv = b.addModule("adsr", 0, { { "a", 0.008f }, { "d", 0.3f }, { "s", 0.7f }, { "r", 0.45f } });
    const int amp = b.addModule("vca", 0);
    const int mixer = b.addModule("mixer", 1);
    const int echo = b.addModule("delay", 1, { { "sync", 5.0f }, { "mix", 0.22f }, { "feedback", 0.35f } });
    const int reverb = b.addModule("reverb", 1, { { "mix", 0.25f } });
    b.addCable(osc1, "saw", fade, "a");
    b.addCable(osc2, "saw", fade, "b");
    b.addCable(fade, "out", filter, "in");
    b.addCable(filterEnv, "env", filter, "cutoff");
    b.addCable(filter, "lp", amp, "in");
    b.addCable(ampEnv, "env", amp, "cv");
    b.addCable(amp, "out", mixer, "in1");
    b.addCable(mixer, "l", echo, "l");
    b.addCable(mixer, "r", echo, "r");
    b.addCable(echo, "l", reverb, "l");
    b.addCable(echo, "r", reverb, "r");
    b.addStereoOut(reverb, "l", "r");
    return b.patch;
}

PatchData sequencerGroove()
{
    PatchBuilder b;
    // The list starts with the clock settings, then the eight values from notes become step1 to
    // step8, and gate4 is appended last.
    std::vector<ParamState> steps { { "div", 3.0f }, { "gatelen", 0.4f } };
    const float notes[8] = { 0, 12, 3, 7, 0, 10, 7, 15 };
    for (int i = 0; i < 8; ++i)
        steps.push_back({ "step" + std::to_string(i + 1), notes[i] });
    steps.push_back({ "gate4", 0.0f });
    // The sequencer takes the first slot of row 0 at x 0, and quant is placed right after it at
    // the sequencer's width times gridStep.
    const int seq = b.addModule("seq", 0, steps);
    const int quant = b.addModule("quant", 0, { { "scale", 2.0f }, { "root", 9.0f } });
    // The voice goes into row 1, starting at x 0, while the echo and reverb added later return to
    // row 0 and continue after quant.
    const int osc = b.addModule("vco", 1, { { "oct", -1.0f } });
    const int filter = b.addModule("ladder", 1, { { "cutoff", 350.0f }, { "reso", 0.55f }, { "cvdepth", 0.55f }, { "drive", 0.35f } });
    const int filterEnv = b.addModule("adsr", 1, { { "a", 0.002f }, { "d", 0.22f }, { "s", 0.0f }, { "r", 0.15f } });
    const int ampEnv = b.addModule("adsr", 1, { { "a", 0.002f }, { "d", 0.25f }, { "s", 0.3f }, { "r", 0.12f } });
    const int amp = b.addModule("vca", 1);
    const int echo = b.addModule("delay", 0, { { "sync", 5.0f }, { "pingpong", 1.0f }, { "mix", 0.3f }, { "feedback", 0.45f } });
    const int reverb = b.addModule("reverb", 0, { { "mix", 0.2f }, { "size", 0.55f } });
    b.addCable(seq, "voct", quant, "in");
    b.addCable(quant, "out", osc, "voct");
    b.addCable(osc, "saw", filter, "in");
    b.addCable(seq, "gate", filterEnv, "gate");
    b.addCable(seq, "gate", ampEnv, "gate");
    b.addCable(filterEnv, "env", filter, "cutoff");
    b.addCable(filter, "lp24", amp, "in");
    b.addCable(ampEnv, "env", amp, "cv");
    b.addCable(amp, "out", echo, "l");
    b.addCable(echo, "l", reverb, "l");
    b.addCable(echo, "r", reverb, "r");
    b.addStereoOut(reverb, "l", "r");
    return b.patch;
}

PatchData pluckedHarp()
{
    PatchBuilder b;
    // The string's single output feeds both the equaliser and the scope, so the scope in row 1
    // shows the dry signal.
    const int string = b.addModule("string", 0, { { "decay", 4.0f }, { "bright", 0.55f } });
    const int eq = b.addModule("eq", 0, { { "low", 2.0f }, { "high", 3.0f } });
    const int chorus = b.addModule("chorus", 0, { { "mix", 0.4f } });
    const int reverb = b.addModule("reverb", 0, { { "mix", 0.35f }, { "size", 0.8f } });
    const int scope = b.addModule("scope", 1);
    b.addCable(string, "out", eq, "in");
    // The mono equaliser output feeds only the chorus's left input, and the chorus's own left and
    // right outputs carry the stereo signal onwards.
    b.addCable(eq, "out", chorus, "l");
    b.addCable(chorus, "l", reverb, "l");
    b.addCable(chorus, "r", reverb, "r");
    b.addCable(string, "out", scope, "a");
    b.addStereoOut(reverb, "l", "r");
    return b.patch;
}

PatchData arpeggio()
{
    PatchBuilder b;
    const int arp = b.addModule("arp", 0, { { "octaves", 2.0f }, { "div", 3.0f }, { "gatelen", 0.6f } });
    const int osc = b.addModule("vco", 0, { { "form", 2.6f } });
    const int filter = b.addModule("vcf", 0, { { "cutoff", 1500.0f }, { "reso", 0.45f }, { "cvdepth", 0.6f } });
    const int lfo = b.addModule("lfo", 0, { { "sync", 3.0f } });
    const int env = b.addModule("adsr", 1, { { "a", 0.002f }, { "d", 0.18f }, { "s", 0.2f }, { "r", 0.2f } });
    const int amp = b.addModule("vca", 1);
    const int echo = b.addModule("delay", 1, { { "sync", 5.0f }, { "pingpong", 1.0f }, { "mix", 0.35f }, { "feedback", 0.5f } });
    const int reverb = b.addModule("reverb", 1, { { "mix", 0.3f } });
    b.addCable(arp, "voct", osc, "voct");
    b.addCable(osc, "out", filter, "in");
    // The LFO's triangle output moves the filter cutoff; the arpeggiator drives pitch and gate
    // alone.
    b.addCable(lfo, "tri", filter, "cutoff");
    b.addCable(filter, "lp", amp, "in");
    b.addCable(arp, "gate", env, "gate");
    b.addCable(env, "env", amp, "cv");
    b.addCable(amp, "out", echo, "l");
    b.addCable(echo, "l", reverb, "l");
    b.addCable(echo, "r", reverb, "r");
    b.addStereoOut(reverb, "l", "r");
    return b.patch;
}

PatchData bells()
{
    PatchBuilder b;
    const int osc1 = b.addModule("vco", 0, { { "form", 0.0f } });
    const int osc2 = b.addModule("vco", 0, { { "form", 0.0f }, { "oct", 1.0f }, { "tune", 4.0f } });
    // The two sine oscillators, one an octave up and retuned by 4, are multiplied in the ring
    // modulator; "mix" is set to 0.7 rather than the full product.
    const int ring = b.addModule("ring", 0, { { "mix", 0.7f } });
    const int env = b.addModule("adsr", 1, { { "a", 0.001f }, { "d", 2.0f }, { "s", 0.0f }, { "r", 1.5f } });
    const int amp = b.addModule("vca", 1, { { "curve", 1.0f } });
    const int mixer = b.addModule("mixer", 1);
    const int reverb = b.addModule("reverb", 1, { { "mix", 0.4f }, { "size", 0.85f } });
    b.addCable(osc1, "sin", ring, "a");
    b.addCable(osc2, "sin", ring, "b");
    b.addCable(ring, "out", amp, "in");
    b.addCable(env, "env", amp, "cv");
    b.addCable(amp, "out", mixer, "in1");
    b.addCable(mixer, "l", reverb, "l");
    b.addCable(mixer, "r", reverb, "r");
    b.addStereoOut(reverb, "l", "r");
    return b.patch;
}
} // namespace

int PatchBuilder::addModule(const std::string& type, int row, std::vector<ParamState> params)
{
    // Out-of-range rows are clamped into 0 to rowCount - 1, so row 9 lands in row 7 and row -1 in
    // row 0, and rowX is never indexed outside its bounds.
    row = std::clamp(row, 0, rowCount - 1);
    const lw::ModuleSpec* spec = lw::findSpec(type);
    const int id = nextId++;
    patch.modules.push_back(ModuleState { id, type, rowX[row], row, std::move(params) });
    // The row's next free x advances past this module; an unknown type still advances by the
    // default width, so later modules never overlap it. For example, two modules of width w in one
    // row sit at x 0 and w times gridStep.
    rowX[row] += (spec != nullptr ? spec->width : lw::defaultModuleWidth) * lw::gridStep;
    return id;
}

void PatchBuilder::addCable(int from, const std::string& fromPort, int to, const std::string& toPort)
{
    // The colour is the cable's index modulo cableColourCount: the first cable gets 0, the next 1,
    // and the sequence wraps to 0 after cableColourCount cables.
    const auto colour = static_cast<int32_t>(patch.cables.size() % lw::cableColourCount);
    patch.cables.push_back(CableState { from, fromPort, to, toPort, colour });
}

// Adds two cables into module id 0, the rack's output, on its "l" and "r" inputs; each takes the
// next colour in turn.
void PatchBuilder::addStereoOut(int moduleId, const std::string& leftPort, const std::string& rightPort)
{
    addCable(moduleId, leftPort, 0, "l");
    addCable(moduleId, rightPort, 0, "r");
}

const std::vector<std::string>& templateNames()
{
    // Built once on first call; the position of each name is the index buildTemplate expects, with
    // the empty rack at 0.
    static const std::vector<std::string> names {
        "Leeres Rack", "Grundpatch: Subtraktiv", "Sequenzer-Groove", "Gezupfte Harfe", "Arpeggio", "Glocken",
    };
    return names;
}

PatchData buildTemplate(int index)
{
    // Only 1 to 5 build a template; 0, negative and larger indices fall to the default and return
    // a default-constructed PatchData.
    switch (index)
    {
        case 1:
            return subtractive();
        case 2:
            return sequencerGroove();
        case 3:
            return pluckedHarp();
        case 4:
            return arpeggio();
        case 5:
            return bells();
        default:
            return {};
    }
}
