/*
 * Builds and runs a generic module panel from the module's spec: one control per parameter (a
 * ChoiceButton for choice kinds, otherwise a vertical fader or a rotary knob), one jack per input
 * and output port, and an optional live display. layoutContents puts the display at the top, the
 * controls in rows of a column grid, and the jacks in blocks at the bottom, with outputs lowest
 * and inputs above them; updateSize reruns it only when the width or visible input count changes.
 * refresh repaints lamps whose meter moved, lets the display decide whether to repaint, and copies
 * module parameter values into widgets that have no host attachment. Painting splits into a cached
 * still layer drawn by paintPanel and moving parts drawn over it on each paint, while mouse
 * presses become menu, drag and remove requests to the PatchHost.
 */
#include "ui/rack/ModuleComponent.h"

#include "ui/rack/PatchHost.h"
#include "ui/rack/RackGeometry.h"
#include "ui/Theme.h"
#include "ui/UiFont.h"
#include "ui/ValueFormat.h"

#include "plugin/MacroParameterId.h"

#include <cmath>

namespace rack
{
namespace
{
// A lamp repaints only when its meter has moved by more than this since its last repaint.
constexpr float lampThreshold = 0.03f;
// Label areas touch or lie 2 px apart: a name squeezed to fit keeps this far
// from each side, so it never runs into its neighbour's.
constexpr int labelPadding = 2;

// Gives "name: description", or just the name when there is no description.
juce::String tooltipFor(const std::string& name, const std::string& description)
{
    auto text = juce::String::fromUTF8(name.c_str());
    if (! description.empty())
        text << ": " << juce::String::fromUTF8(description.c_str());
    return text;
}

// Row heights in px by control kind; a row takes the tallest of its controls, and unknown kinds
// get 60.
int rowHeightFor(int control)
{
    switch (control)
    {
        case lw::ControlKind::knob:
            return 78;
        case lw::ControlKind::smallKnob:
            return 63;
        case lw::ControlKind::choice:
            return 40;
        case lw::ControlKind::fader:
            return 180;
        default:
            return 60;
    }
}

// Skew that puts the centre value at mid travel.
double skewFor(const lw::ParamSpec& p)
{
    // A NormalisableRange maps a proportion p to p^skew, so the skew solving ratio^skew = 0.5 puts
    // the centre at mid travel. For min 0, centre 1 and max 4, the ratio is 0.25 and the skew is
    // 0.5. A centre outside the open range gives a linear knob.
    if (p.min < p.centre && p.centre < p.max)
        return std::log(0.5) / std::log((double(p.centre) - p.min) / (double(p.max) - p.min));
    return 1.0;
}

void drawLabelText(juce::Graphics& g, const std::string& name, juce::Rectangle<int> area)
{
    // The name stays on one line and may be squeezed horizontally down to 70 % before it is cut.
    g.drawFittedText(juce::String::fromUTF8(name.c_str()), area.reduced(labelPadding, 0), juce::Justification::centred, 1, 0.7f);
}

void layoutJackBlock(std::vector<ModuleComponent::JackSlot>& slots, int count, juce::Rectangle<int> area)
{
    if (count <= 0)
        return;
    // Each jack column needs at least 42 px. Cells share the width when there are fewer jacks than
    // columns and are capped at 56 px. For example, a width of 112 and 3 jacks give 2 columns of
    // 56; the lone jack in the second row is centred at x + 28.
    const int cols = std::max(1, area.getWidth() / 42);
    const int cellW = std::min(area.getWidth() / std::min(count, cols), 56);
    for (int i = 0; i < count; ++i)
    {
        auto& slot = slots[static_cast<size_t>(i)];
        const int row = i / cols;
        const int inRow = std::min(count - row * cols, cols);
        const int cellX = area.getX() + (area.getWidth() - inRow * cellW) / 2 + (i % cols) * cellW;
        // Rows of jacks sit 46 px apart: a 14 px label, a 1 px gap, the 24 px jack and spare room.
        const int rowY = area.getY() + 3 + row * 46;
        slot.labelBounds = { cellX + 1, rowY, std::max(cellW - 2, 0), 14 };
        slot.jack->setBounds(cellX + cellW / 2 - 12, rowY + 15, 24, 24);
        slot.jack->setVisible(true);
        // The lamp sits just right of the jack's 24 px body.
        slot.ledBounds = { float(cellX + cellW / 2 + 12), float(rowY + 19), 6.0f, 6.0f };
    }
}
} // namespace

// The attachment is built on the slider, so it is released first, before the widgets it refers to.
ModuleComponent::ParamControl::~ParamControl()
{
    attachment.reset();
    choice.reset();
    slider.reset();
}

ModuleComponent::ModuleComponent(lw::Module& m, PatchHost& patchHost) : module(m), host(patchHost)
{
    for (int i = 0; i < static_cast<int>(module.spec->params.size()); ++i)
        addParamControl(i);
    addJacks();
    display = makeLiveDisplay(module);
    if (display != nullptr)
        addAndMakeVisible(*display);
    // Keeps the current position and sizes the panel to the module's width in grid steps.
    setBounds(getX(), getY(), module.width() * geometry::gridStep, geometry::panelHeight);
    // The listener also receives events from all nested children, so a wheel turn over a slider's
    // text box reaches ValueBoxWheel.
    addMouseListener(&valueBoxWheel, true);
}

ModuleComponent::~ModuleComponent()
{
    // The listener is a member, so it is detached before the component is destroyed.
    removeMouseListener(&valueBoxWheel);
}

void ModuleComponent::ValueBoxWheel::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Walks up from the wheel's target to the panel. A label inside a slider is a knob's value
    // box, and its wheel event is forwarded to the panel's own mouseWheelMove; all other targets
    // are left alone here.
    for (auto* c = e.eventComponent; c != nullptr && c != &panel; c = c->getParentComponent())
        if (dynamic_cast<juce::Label*>(c) != nullptr && dynamic_cast<juce::Slider*>(c->getParentComponent()) != nullptr)
        {
            panel.mouseWheelMove(e.getEventRelativeTo(&panel), wheel);
            return;
        }
}

void ModuleComponent::addParamControl(int index)
{
    const auto& p = module.spec->params[static_cast<size_t>(index)];
    // The control is filled in locally and appended to controls at the end, so its slot number is
    // controls.size() at this point.
    ParamControl control;
    control.paramIndex = index;
    const auto tooltip = tooltipFor(p.name, p.description);

    if (p.control == lw::ControlKind::choice)
    {
        // The button reads and writes the module parameter by index each time, rather than holding
        // a copy of the value.
        control.choice = std::make_unique<ChoiceButton>(
            p, [this, index] { return module.param(index); }, [this, index](float v) { module.setParam(index, v); }, host.getDialogs());
        control.choice->setTooltip(tooltip);
        addAndMakeVisible(*control.choice);
        controls.push_back(std::move(control));
        return;
    }

    auto slider = std::make_unique<juce::Slider>();
    if (p.control == lw::ControlKind::fader)
    {
        slider->setSliderStyle(juce::Slider::LinearVertical);
        slider->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        // The value pops up beside a fader while it is dragged and hides 2000 ms after.
        slider->setPopupDisplayEnabled(true, true, this, 2000);
    }
    else
    {
        const bool small = p.control == lw::ControlKind::smallKnob;
        const int textHeight = small ? 13 : 14;
        slider->setSliderStyle(juce::Slider::RotaryVerticalDrag);
        slider->setTextBoxStyle(juce::Slider::TextBoxBelow, false, 80, textHeight);
        slider->getProperties().set("textHeight", textHeight);
        slider->getProperties().set("textSize", small ? 10.0 : 10.5);
        // The rotary sweep runs from 1.25π to 2.75π, 270° with the gap at the bottom, and the knob
        // stops at each end.
        slider->setRotaryParameters(juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
        // A drag of 220 px covers the whole range.
        slider->setMouseDragSensitivity(220);
    }
    // Stepped parameters snap to whole numbers; the others are continuous.
    slider->setNormalisableRange({ double(p.min), double(p.max), p.stepped ? 1.0 : 0.0, skewFor(p) });
    slider->setTooltip(tooltip);
    // In the rack the wheel scrolls: it passes through the panel to the viewport.
    slider->setScrollWheelEnabled(false);

    auto* s = slider.get();
    // The drag callbacks find their control by its position in controls rather than by pointer,
    // because later push_backs may move the vector's elements.
    const size_t slot = controls.size();
    slider->onDragStart = [this, slot] { controls[slot].held = true; };
    slider->onDragEnd = [this, slot] { controls[slot].held = false; };

    // Set before the macro binding, which replaces them, so an unbound macro knob shows its unit too.
    slider->textFromValueFunction = [&p](double v) { return formatValue(p, float(v)); };
    // Read in the unit the box shows now; text that cannot be read keeps the current value.
    slider->valueFromTextFunction = [&p, s](const juce::String& text)
    {
        const auto current = float(s->getValue());
        return double(valueFromText(p, text, current).value_or(current));
    };

    // Without a macro, the slider drives the module directly. The value is set silently before
    // onValueChange exists, so the first sync does not write back to the module.
    if (p.macro < 0)
    {
        slider->setValue(module.param(index), juce::dontSendNotification);
        slider->setDoubleClickReturnValue(true, p.defaultValue);
        slider->onValueChange = [this, index, s] { module.setParam(index, float(s->getValue())); };
    }
    else
    {
        auto& state = host.getValueTreeState();
        // Macro numbers start at 0 in the spec, while host parameter ids are built from macro + 1.
        // If the host has no such parameter, the slider only shows the module's value.
        const auto id = lw::macroParameterId(p.macro + 1);
        if (auto* parameter = state.getParameter(id))
            control.attachment = std::make_unique<KnobAttachment>(*parameter, *slider, state.undoManager);
        else
            slider->setValue(module.param(index), juce::dontSendNotification);
    }
    // Makes the text box use the formatting functions set above for its first text.
    slider->updateText();
    addAndMakeVisible(*slider);
    control.slider = std::move(slider);
    controls.push_back(std::move(control));
}

void ModuleComponent::addJacks()
{
    // Slots are appended in port order, so slot i always matches spec port i; refresh and the
    // paint code index both vectors with the same i.
    const auto addSlots = [this](const std::vector<lw::PortSpec>& ports, bool isOutput, std::vector<JackSlot>& slots)
    {
        for (size_t i = 0; i < ports.size(); ++i)
        {
            JackSlot slot;
            slot.jack = std::make_unique<JackComponent>(host, module.id, isOutput, static_cast<int>(i));
            slot.jack->setTooltip(tooltipFor(ports[i].name, ports[i].description));
            addAndMakeVisible(*slot.jack);
            slots.push_back(std::move(slot));
        }
    };
    addSlots(module.spec->inputs, false, inputs);
    addSlots(module.spec->outputs, true, outputs);
}

void ModuleComponent::updateSize()
{
    // Layout is skipped unless the width or visible input count differs from what the last layout
    // used.
    const int width = module.width() * geometry::gridStep;
    const int visible = module.visibleInputs();
    if (width == laidOutWidth && visible == laidOutInputs)
        return;
    laidOutWidth = width;
    laidOutInputs = visible;
    setBounds(getX(), getY(), width, geometry::panelHeight);
    layoutContents();
    repaint();
}

void ModuleComponent::layoutContents()
{
    const auto& spec = *module.spec;
    const int w = getWidth();
    const int h = getHeight();
    // A 16 px close box sits 6 px from the top-right corner.
    closeBox = { w - 22, 6, 16, 16 };

    int y = 32;
    if (display != nullptr)
    {
        display->setBounds(8, 32, w - 16, spec.displayHeight);
        // Controls start 6 px below the display.
        y = spec.displayHeight + 38;
    }

    const int inner = w - 8;
    // Without a fixed column count, there is one column per 64 px: a 136 px panel has 128 px
    // inside and so 2 columns of 64 px.
    const int columns = spec.columns >= 1 ? spec.columns : std::max(1, inner / 64);
    const int colW = inner / columns;

    for (size_t rowStart = 0; rowStart < controls.size(); rowStart += static_cast<size_t>(columns))
    {
        const size_t rowEnd = std::min(controls.size(), rowStart + static_cast<size_t>(columns));
        const int inRow = static_cast<int>(rowEnd - rowStart);
        int rowH = 0;
        for (size_t i = rowStart; i < rowEnd; ++i)
            rowH = std::max(rowH, rowHeightFor(spec.params[static_cast<size_t>(controls[i].paramIndex)].control));
        // Controls start 14 px below the row top, under the label.
        const int cy = y + 14;
        // Centres a short last row: with 3 columns of 64 px and 1 control, x0 = 64 * 2 / 2 + 4 =
        // 68.
        const int x0 = colW * (columns - inRow) / 2 + 4;

        for (size_t i = rowStart; i < rowEnd; ++i)
        {
            auto& c = controls[i];
            const auto& p = spec.params[static_cast<size_t>(c.paramIndex)];
            const int x = x0 + static_cast<int>(i - rowStart) * colW;
            c.cellBounds = { x, y, colW, rowH };
            c.labelBounds = { x, y, colW, 14 };
            if (c.choice != nullptr)
            {
                const int bw = std::min(colW - 6, 76);
                c.choice->setBounds(x + colW / 2 - bw / 2, cy + 1, bw, 20);
            }
            else if (c.slider != nullptr)
            {
                const bool small = p.control == lw::ControlKind::smallKnob;
                const int sw = std::min(colW, 80);
                // The knob's diameter, with the text box height added below it to match the
                // heights set in addParamControl.
                const int s = small ? std::min(colW - 8, 34) : std::min(colW - 12, 46);
                c.slider->setBounds(x + colW / 2 - sw / 2, cy, sw, s + (small ? 13 : 14));
                c.slider->getProperties().set("knobSize", s);
            }
            // The lamp sits to the right of the knob's top, and only for parameters that name a
            // meter.
            if (p.meter >= 0)
                c.ledBounds = { float(x) + float(colW / 2) + 16.5f, float(cy) + 1.5f, 7.0f, 7.0f };
        }
        y += rowH + 2;
    }

    const int jackCols = std::max(1, inner / 42);
    // Never lays out more inputs than the panel has jacks for.
    const int n = std::min(module.visibleInputs(), static_cast<int>(inputs.size()));
    const int m = static_cast<int>(outputs.size());
    // Blocks are stacked upward from 6 px above the bottom edge. Their height is the number of
    // rows times 46: 3 outputs in 2 columns need 2 rows, so 92 px.
    int bottom = h - 6;
    outputArea = {};
    inputArea = {};
    if (m > 0)
    {
        const int outH = (m + jackCols - 1) / jackCols * 46;
        outputArea = { 4, bottom - outH - 4, inner, outH + 4 };
        bottom = outputArea.getY() - 4;
    }
    if (n > 0)
    {
        const int inH = (n + jackCols - 1) / jackCols * 46;
        inputArea = { 4, bottom - inH - 4, inner, inH + 4 };
    }
    layoutJackBlock(outputs, m, outputArea);
    layoutJackBlock(inputs, n, inputArea);
    // Inputs past the visible count are hidden; the label and lamp painting skip hidden jacks.
    for (size_t i = static_cast<size_t>(std::max(n, 0)); i < inputs.size(); ++i)
        inputs[i].jack->setVisible(false);
}

float ModuleComponent::meterValue(int index) const
{
    // An index outside the module's meters reads as 0, which leaves the lamp dark.
    if (index < 0 || index >= module.meterCount)
        return 0.0f;
    return module.meter(index);
}

void ModuleComponent::refreshLamp(float& lastMeter, int meterIndex, juce::Rectangle<float> ledBounds)
{
    // No lamp, nothing to repaint: the mixer's faders have meters drawn as bars instead.
    if (meterIndex < 0 || ledBounds.isEmpty())
        return;
    const float value = meterValue(meterIndex);
    if (std::abs(value - lastMeter) > lampThreshold)
    {
        lastMeter = value;
        // The 4 px margin covers the 2.5 px glow and the outline drawn by drawLed.
        repaint(ledBounds.expanded(4.0f).getSmallestIntegerContainer());
    }
}

void ModuleComponent::refresh()
{
    const auto& spec = *module.spec;
    for (auto& c : controls)
        refreshLamp(c.lastMeter, spec.params[static_cast<size_t>(c.paramIndex)].meter, c.ledBounds);
    for (size_t i = 0; i < outputs.size(); ++i)
        refreshLamp(outputs[i].lastMeter, spec.outputs[i].meter, outputs[i].ledBounds);
    for (size_t i = 0; i < inputs.size(); ++i)
        refreshLamp(inputs[i].lastMeter, spec.inputs[i].meter, inputs[i].ledBounds);

    // The display decides for itself whether what it shows has changed.
    if (display != nullptr && display->needsRepaint())
        display->repaint();

    for (auto& c : controls)
    {
        // Attached sliders are kept in sync by their attachment, so only the others are updated
        // here.
        if (c.attachment != nullptr)
            continue;
        const auto& p = spec.params[static_cast<size_t>(c.paramIndex)];
        const float v = module.param(c.paramIndex);
        // A slider being dragged is not overwritten, and differences of 1e-6 or less are ignored.
        if (c.slider != nullptr && ! c.held && std::abs(c.slider->getValue() - double(v)) > 1e-6)
            c.slider->setValue(v, juce::dontSendNotification);
        // A mute button reads "M" in both states, so its light is compared too.
        if (c.choice != nullptr && (c.choice->getButtonText() != formatValue(p, v) || c.choice->getToggleState() != c.choice->litFor(v)))
            c.choice->refresh();
    }
}

void ModuleComponent::forEachJack(const std::function<void(JackComponent&)>& fn)
{
    for (auto& slot : inputs)
        fn(*slot.jack);
    for (auto& slot : outputs)
        fn(*slot.jack);
}

JackComponent* ModuleComponent::getJack(bool isOutput, int index)
{
    auto& slots = isOutput ? outputs : inputs;
    if (index < 0 || index >= static_cast<int>(slots.size()))
        return nullptr;
    return slots[static_cast<size_t>(index)].jack.get();
}

void ModuleComponent::drawLed(juce::Graphics& g, juce::Rectangle<float> r, float level, juce::Colour colour)
{
    g.setColour(theme::dark);
    g.fillEllipse(r);
    // Below 0.01 only the dark body and outline are drawn. Above it, the glow alpha scales up to
    // 0.35 and the core alpha runs from 0.25 to 1.
    if (level > 0.01f)
    {
        const float l = juce::jlimit(0.0f, 1.0f, level);
        auto glow = r.expanded(2.5f);
        g.setColour(colour.withMultipliedAlpha(0.35f * l));
        g.fillEllipse(glow.withSize(std::max(glow.getWidth(), 0.0f), std::max(glow.getHeight(), 0.0f)));
        g.setColour(colour.withMultipliedAlpha(0.25f + 0.75f * l));
        g.fillEllipse(r);
    }
    g.setColour(theme::outline);
    g.drawEllipse(r, 0.8f);
}

void ModuleComponent::paintPanel(juce::Graphics& g)
{
    const auto& spec = *module.spec;
    const float w = float(getWidth());
    const float h = float(getHeight());
    const juce::Rectangle<float> body { 1.0f, 1.0f, std::max(w - 2.0f, 0.0f), std::max(h - 2.0f, 0.0f) };
    g.setGradientFill({ theme::panel.brighter(0.06f), 0.0f, 1.0f, theme::navy, 0.0f, (h - 2.0f) + 1.0f, false });
    g.fillRoundedRectangle(body, 6.0f);
    // The drag state is part of the layer's look value in paintLayered, so this outline change
    // shows even though it is drawn into the cached layer.
    g.setColour(dragging ? theme::blue : theme::outline);
    g.drawRoundedRectangle(body, 6.0f, dragging ? 2.0f : 1.0f);

    const auto accent = categoryColour(static_cast<lw::Category>(spec.category));
    juce::Path strip;
    // The category colour strip is 4 px tall, with only its top corners rounded.
    strip.addRoundedRectangle(1.0f, 1.0f, w - 2.0f, 4.0f, std::min(3.0f, (w - 2.0f) / 2.0f), 2.0f, true, true, false, false);
    g.setColour(accent);
    g.fillPath(strip);

    g.setColour(juce::Colours::white);
    g.setFont(uiFont(13.5f, juce::Font::bold));
    g.drawFittedText(juce::String::fromUTF8(spec.name.c_str()), juce::Rectangle<int>(22, 7, getWidth() - 44, 18),
                     juce::Justification::centred, 1, 0.75f);

    g.setColour(theme::outline);
    g.fillEllipse(8.0f, 11.0f, 9.0f, 9.0f);
    g.setColour(theme::dark);
    g.drawLine(10.0f, 15.5f, 15.0f, 15.5f, 1.2f);

    g.setFont(uiFont(10.5f, juce::Font::bold));
    for (const auto& c : controls)
    {
        if (c.labelBounds.isEmpty())
            continue;
        const auto& p = spec.params[static_cast<size_t>(c.paramIndex)];
        // Parameters bound to a macro get amber labels.
        g.setColour(p.macro >= 0 ? theme::amber : theme::label);
        drawLabelText(g, p.name, c.labelBounds);
    }

    if (! inputArea.isEmpty())
    {
        g.setColour(juce::Colours::white.withAlpha(juce::uint8(0x16)));
        g.fillRoundedRectangle(inputArea.toFloat(), 5.0f);
    }
    if (! outputArea.isEmpty())
    {
        const auto area = outputArea.toFloat();
        g.setColour(theme::dark);
        g.fillRoundedRectangle(area, 5.0f);
        g.setColour(accent.withAlpha(juce::uint8(0x73)));
        g.drawRoundedRectangle(area.getX() + 0.5f, area.getY() + 0.5f, std::max(area.getWidth() - 1.0f, 0.0f),
                               std::max(area.getHeight() - 1.0f, 0.0f), 5.0f, 1.0f);
    }

    g.setFont(uiFont(9.5f, juce::Font::bold));
    const auto paintLabels = [&](const std::vector<JackSlot>& slots, const std::vector<lw::PortSpec>& ports, juce::Colour colour)
    {
        for (size_t i = 0; i < slots.size(); ++i)
        {
            if (! slots[i].jack->isVisible())
                continue;
            g.setColour(colour);
            drawLabelText(g, ports[i].name, slots[i].labelBounds);
        }
    };
    paintLabels(inputs, spec.inputs, theme::pale);
    paintLabels(outputs, spec.outputs, theme::amber);
}

// What moves comes after the still drawing, which lies under none of it:
// lamps sit on the panel beside their labels, the close box in its corner.
void ModuleComponent::paintMovingParts(juce::Graphics& g)
{
    // The cross is drawn 4 px inside the close box and turns red while the pointer is over it.
    const auto cross = closeBox.toFloat().reduced(4.0f);
    g.setColour(closeHovered ? theme::red : theme::text.withAlpha(0.7f));
    g.drawLine({ cross.getTopLeft(), cross.getBottomRight() }, 1.6f);
    g.drawLine({ cross.getBottomLeft(), cross.getTopRight() }, 1.6f);

    const auto& spec = *module.spec;
    for (const auto& c : controls)
    {
        const int meter = spec.params[static_cast<size_t>(c.paramIndex)].meter;
        if (meter >= 0 && ! c.ledBounds.isEmpty())
            drawLed(g, c.ledBounds, meterValue(meter), theme::orange);
    }
    const auto paintLamps = [&](const std::vector<JackSlot>& slots, const std::vector<lw::PortSpec>& ports)
    {
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].jack->isVisible() && ports[i].meter >= 0)
                drawLed(g, slots[i].ledBounds, meterValue(ports[i].meter), theme::orange);
    };
    paintLamps(inputs, spec.inputs);
    paintLamps(outputs, spec.outputs);
}

void ModuleComponent::paintLayered(juce::Graphics& g, juce::uint64 look, const std::function<void(juce::Graphics&)>& paintStill)
{
    // The low bit carries the drag state and the look value fills the rest: a look of 5 while
    // dragging becomes 11.
    layer.paint(g, *this, look * 2 + (dragging ? 1 : 0), paintStill);
}

void ModuleComponent::paint(juce::Graphics& g)
{
    // The base panel's look is always 0, so only the drag state changes its layer key.
    paintLayered(g, 0, [this](juce::Graphics& still) { paintPanel(still); });
    paintMovingParts(g);
}

void ModuleComponent::paintOverChildren(juce::Graphics&)
{
}

void ModuleComponent::mouseDown(const juce::MouseEvent& e)
{
    // Each press starts out as a non-drag, until mouseDrag passes its threshold.
    dragging = false;
    if (e.mods.isRightButtonDown())
        host.moduleMenuRequested(*this);
    else if (! closeBox.contains(e.getMouseDownPosition()))
        host.moduleDragStarted(*this, e);
}

void ModuleComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    // No move events arrive while a button is held, so a press on the close
    // box shows from here whether its release would remove the module.
    if (closeBox.contains(e.getMouseDownPosition()))
    {
        setCloseHovered(closeBox.contains(e.getPosition()));
        return;
    }
    if (! dragging)
    {
        // The pointer must move 3 px from the press before a drag begins.
        if (juce::roundToInt(e.position.getDistanceFrom(e.mouseDownPosition)) < 3)
            return;
        dragging = true;
        repaint();
    }
    host.moduleDragged(*this, e);
}

void ModuleComponent::mouseUp(const juce::MouseEvent& e)
{
    // Hover is checked again on release because no move events arrive while the button is held.
    setCloseHovered(closeBox.contains(e.getPosition()));
    if (dragging)
    {
        dragging = false;
        repaint();
        host.moduleDragEnded(*this);
        return;
    }
    // Removal needs a left-button press and release both inside the close box, with no drag in
    // between.
    if (! e.mods.isRightButtonDown() && closeBox.contains(e.getPosition()) && closeBox.contains(e.getMouseDownPosition()))
        host.moduleRemoveRequested(*this);
}

void ModuleComponent::mouseMove(const juce::MouseEvent& e)
{
    setCloseHovered(closeBox.contains(e.getPosition()));
}

void ModuleComponent::mouseEnter(const juce::MouseEvent& e)
{
    setCloseHovered(closeBox.contains(e.getPosition()));
}

void ModuleComponent::mouseExit(const juce::MouseEvent&)
{
    setCloseHovered(false);
}

// The close box's colour follows the pointer, so its area repaints on every change.
void ModuleComponent::setCloseHovered(bool hovered)
{
    if (hovered == closeHovered)
        return;
    closeHovered = hovered;
    repaint(closeBox);
}
} // namespace rack
