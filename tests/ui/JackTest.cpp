// Jacks: every gesture reaches the right host call, and the jack paints the
// host's answers (drop-target ring, cable ring) and its hover outline.
#include "tests/ui/UiTestKit.h"

#include "ui/Theme.h"

#include <cmath>

namespace
{
enum class Step
{
    down,
    drag,
    up,
    doubleClick
};

// The modifiers go with every event of the gesture. `expected` lists the host call names in the
// order they must be recorded.
struct Gesture
{
    const char* name;
    juce::ModifierKeys mods;
    std::vector<Step> steps;
    std::vector<std::string> expected;
};

// Every event is sent straight to the jack at its centre (12, 12), except drags, which move to
// (30, 18), outside the 24-pixel jack. A double click is built with 2 where the others use 1.
void send(rack::JackComponent& jack, Step step, juce::ModifierKeys mods)
{
    const auto e = lwtest::mouseAt(jack, { 12.0f, 12.0f }, mods);
    switch (step)
    {
        case Step::down:
            jack.mouseDown(e);
            break;
        case Step::drag:
            jack.mouseDrag(lwtest::mouseAt(jack, { 30.0f, 18.0f }, mods, 1, { 12.0f, 12.0f }));
            break;
        case Step::up:
            jack.mouseUp(e);
            break;
        case Step::doubleClick:
            jack.mouseDoubleClick(lwtest::mouseAt(jack, { 12.0f, 12.0f }, mods, 2));
            break;
    }
}

TEST(Jack, GesturesReachTheHost)
{
    const juce::ModifierKeys middle { juce::ModifierKeys::middleButtonModifier };
    using S = Step;
    const std::vector<Gesture> table {
        { "left press, drag, release",
          lwtest::left,
          { S::down, S::drag, S::drag, S::up },
          { "jackPressed", "jackDragged", "jackDragged", "jackReleased" } },
        { "middle press, drag, release", middle, { S::down, S::drag, S::up }, { "jackPressed", "jackDragged", "jackReleased" } },
        { "right press, drag, release", lwtest::right, { S::down, S::drag, S::up }, { "jackCleared" } },
        { "double click left", lwtest::left, { S::doubleClick }, { "jackCleared" } },
        { "double click right", lwtest::right, { S::doubleClick }, { "jackCleared" } },
        // As JUCE delivers a double click: the second press also starts a drag.
        { "left double click with its presses",
          lwtest::left,
          { S::down, S::up, S::down, S::doubleClick, S::up },
          { "jackPressed", "jackReleased", "jackPressed", "jackCleared", "jackReleased" } },
    };
    // Each row gets a fresh host and jack, so recorded calls never carry over between rows. A
    // right press yields only jackCleared: its drag and release record nothing.
    for (const auto& row : table)
    {
        lwtest::RecordingHost host;
        // The arguments are module id, whether it is an output, and port, in the order the
        // identity test below reads them back.
        rack::JackComponent jack(host, 3, false, 1);
        jack.setBounds(0, 0, 24, 24);
        for (const auto step : row.steps)
            send(jack, step, row.mods);
        EXPECT_EQ(host.calls, row.expected) << row.name;
    }
}

TEST(Jack, KeepsItsIdentityAndShowsThePointingHand)
{
    lwtest::RecordingHost host;
    rack::JackComponent jack(host, 7, true, 2);
    EXPECT_EQ(jack.moduleId, 7);
    EXPECT_TRUE(jack.isOutput);
    EXPECT_EQ(jack.port, 2);
    EXPECT_TRUE(jack.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
}

// A 24-pixel jack painted four times enlarged, and pixel counts in rings
// around its centre (distances in jack pixels).
class JackPaint : public ::testing::Test
{
protected:
    // The 24-pixel jack paints into a 96×96 image.
    static constexpr float scale = 4.0f;

    lwtest::RecordingHost host;
    rack::JackComponent jack { host, 3, false, 0 };

    void SetUp() override { jack.setBounds(0, 0, 24, 24); }

    // The jack is painted again on each call, so the count follows the host's current answers. A
    // pixel counts when its centre's distance from the body centre, divided by the scale, lies in
    // [inner, outer), its alpha is at least minAlpha, and each channel is within 30 of the colour.
    // Example: pixel (47, 47) has its centre at 47.5, so d = hypot(−0.5, −0.5) / 4 ≈ 0.18.
    int pixelsBetween(float inner, float outer, juce::Colour colour, int minAlpha = 1)
    {
        const auto image = lwtest::paintToImage(jack, scale);
        const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
        // The body's centre: r = (24 - 3) / 2, cx = cy = r + 1.5.
        const float centre = (10.5f + 1.5f) * scale;
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const float d = std::hypot(static_cast<float>(x) + 0.5f - centre, static_cast<float>(y) + 0.5f - centre) / scale;
                const auto p = data.getPixelColour(x, y);
                if (d >= inner && d < outer && p.getAlpha() >= minAlpha && std::abs(p.getRed() - colour.getRed()) <= 30
                    && std::abs(p.getGreen() - colour.getGreen()) <= 30 && std::abs(p.getBlue() - colour.getBlue()) <= 30)
                    ++count;
            }
        return count;
    }

    // The drop-target ring lies on radius 10; the body outline on radius 8.9.
    int ringPixels(juce::Colour colour, int minAlpha = 1) { return pixelsBetween(9.6f, 12.0f, colour, minAlpha); }
    // The outline band 8.3 to 9.5 ends just inside the ring band at 9.6, so an outline pixel can
    // never count as ring.
    int bodyOutlinePixels(juce::Colour colour) { return pixelsBetween(8.3f, 9.5f, colour); }
    int holePixels(juce::Colour colour) { return pixelsBetween(0.0f, 5.0f, colour); }
};

// The host's highlight answer picks the ring: 0 draws none, 1 a faint blue one, and 2 an amber one
// with nearly opaque pixels. With 100 blue pixels, amber would need more than 130.
TEST_F(JackPaint, DropTargetRings)
{
    host.highlight = 0;
    EXPECT_EQ(ringPixels(theme::blue), 0);
    EXPECT_EQ(ringPixels(theme::amber), 0);

    host.highlight = 1;
    const int blue = ringPixels(theme::blue);
    EXPECT_GT(blue, 0);
    EXPECT_EQ(ringPixels(theme::amber), 0);
    EXPECT_EQ(ringPixels(theme::blue, 160), 0) << "the possible target's ring is faint";

    host.highlight = 2;
    const int amber = ringPixels(theme::amber);
    EXPECT_EQ(ringPixels(theme::blue), 0);
    EXPECT_GT(amber, blue * 13 / 10) << "the hovered target's ring is thicker";
    EXPECT_GT(ringPixels(theme::amber, 200), 0) << "and nearly opaque";
}

// The blue outline appears only between mouseEnter and mouseExit. The amber ring is checked while
// hovered, so the outline does not replace it.
TEST_F(JackPaint, HoverOutlineDrawnBesideTheHoveredTargetRing)
{
    host.highlight = 2;
    EXPECT_EQ(bodyOutlinePixels(theme::blue), 0);
    jack.mouseEnter(lwtest::mouseAt(jack, { 12.0f, 12.0f }));
    EXPECT_GT(bodyOutlinePixels(theme::blue), 0);
    EXPECT_GT(ringPixels(theme::amber), 0);
    jack.mouseExit(lwtest::mouseAt(jack, { 40.0f, 12.0f }));
    EXPECT_EQ(bodyOutlinePixels(theme::blue), 0);
}

// Neither transparent black nor green with zero alpha may put any green in the hole. Only the
// opaque green does.
TEST_F(JackPaint, CableRingOnlyForAVisibleColour)
{
    const juce::Colour green { 0xff4fd1a5u };
    const struct
    {
        juce::Colour answer;
        bool ring;
    } table[] = {
        { juce::Colour(0x00000000u), false },
        { green.withAlpha(static_cast<juce::uint8>(0)), false },
        { green, true },
    };
    for (const auto& row : table)
    {
        host.colour = row.answer;
        EXPECT_EQ(holePixels(green) > 0, row.ring) << row.answer.toDisplayString(true);
    }
}
} // namespace
