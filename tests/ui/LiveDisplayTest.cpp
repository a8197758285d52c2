// Live displays: when they ask to be repainted, and what they draw, read
// from the painted pixels.
#include "tests/ui/UiTestKit.h"

#include "engine/Module.h"
#include "engine/modules/utilities/Scope.h"
#include "ui/Theme.h"
#include "ui/rack/LiveDisplay.h"

#include <functional>
#include <limits>

namespace
{
std::unique_ptr<rack::LiveDisplay> makeDisplay(lw::Module& module, int w, int h)
{
    auto display = rack::makeLiveDisplay(module);
    if (display != nullptr)
        display->setBounds(0, 0, w, h);
    return display;
}

bool isColour(juce::Colour p, juce::Colour target, int tolerance = 40)
{
    return std::abs(p.getRed() - target.getRed()) <= tolerance && std::abs(p.getGreen() - target.getGreen()) <= tolerance
           && std::abs(p.getBlue() - target.getBlue()) <= tolerance;
}

// Mean row of the pixels of one colour in a column; -1 when there are none.
float meanRow(const juce::Image& image, int x, juce::Colour target)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    float sum = 0.0f;
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        if (isColour(data.getPixelColour(x, y), target))
        {
            sum += static_cast<float>(y) + 0.5f;
            ++count;
        }
    return count > 0 ? sum / static_cast<float>(count) : -1.0f;
}

// The rightmost unbroken run of a colour in one row, first to last column.
juce::Range<int> lastRunInRow(const juce::Image& image, int y, juce::Colour target)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    int last = image.getWidth() - 1;
    while (last >= 0 && ! isColour(data.getPixelColour(last, y), target))
        --last;
    int first = last;
    while (first > 0 && isColour(data.getPixelColour(first - 1, y), target))
        --first;
    return { first, last };
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour(x, y) != db.getPixelColour(x, y))
                return false;
    return true;
}

TEST(LiveDisplay, FactoryFollowsTheSpecsDisplayKind)
{
    const struct
    {
        const char* type;
        bool display;
    } table[] = { { "vco", true }, { "adsr", true }, { "scope", true }, { "lfo", false }, { "mixer", false } };
    for (const auto& row : table)
    {
        auto module = lwtest::makeModule(row.type);
        EXPECT_EQ(rack::makeLiveDisplay(*module) != nullptr, row.display) << row.type;
    }
}

TEST(LiveDisplay, ScopeKindOnAModuleThatIsNoScopeGivesNone)
{
    auto spec = *lw::findSpec("vco");
    spec.display = lw::DisplayKind::scope;
    auto module = spec.factory();
    module->init(spec, 1);
    EXPECT_EQ(rack::makeLiveDisplay(*module), nullptr);
}

TEST(LiveDisplay, ClicksFallThroughToThePanel)
{
    auto module = lwtest::makeModule("vco");
    juce::Component panel;
    panel.setBounds(0, 0, 225, 380);
    panel.setVisible(true);
    auto display = rack::makeLiveDisplay(*module);
    panel.addAndMakeVisible(*display);
    display->setBounds(8, 32, 209, 54);
    EXPECT_EQ(panel.getComponentAt(juce::Point<int>(100, 60)), &panel);
}

// 209 wide: the quarter lines fall on columns 52, 104 and 156, each one
// column of the rail colour between columns of the plain ground.
TEST(LiveDisplay, GridLinesAreOnePixelColumns)
{
    auto module = lwtest::makeModule("scope");
    auto display = makeDisplay(*module, 209, 60);
    const auto image = lwtest::paintToImage(*display);
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    const auto line = theme::dark.overlaidWith(theme::rail);
    const auto same = [](juce::Colour a, juce::Colour b) { return isColour(a, b, 2); };
    const int row = 45;
    for (const int x : { 52, 104, 156 })
    {
        SCOPED_TRACE(x);
        EXPECT_TRUE(same(data.getPixelColour(x, row), line));
        EXPECT_TRUE(same(data.getPixelColour(x - 1, row), theme::dark));
        EXPECT_TRUE(same(data.getPixelColour(x + 1, row), theme::dark));
    }
}

TEST(WaveDisplay, RepaintsOnlyWhenFormOrPulseWidthChanges)
{
    auto module = lwtest::makeModule("vco");
    auto display = makeDisplay(*module, 209, 54);
    EXPECT_TRUE(display->needsRepaint());
    EXPECT_FALSE(display->needsRepaint());
    module->setParam(2, 1.5f);
    EXPECT_TRUE(display->needsRepaint());
    EXPECT_FALSE(display->needsRepaint());
    module->setParam(3, 0.3f);
    EXPECT_TRUE(display->needsRepaint());
    module->setParam(0, 2.0f);
    EXPECT_FALSE(display->needsRepaint()) << "the octave does not change the picture";
}

TEST(WaveDisplay, DrawsTheFormsShapeAndMorphs)
{
    // A plot 160 wide and 56 high: column 6 + i holds point i, and level v
    // lies at row 7 + 28 - 28 v.
    const struct
    {
        float form;
        float expected[5];
    } table[] = {
        { 0.0f, { 0.7071f, 1.0f, 0.7071f, -0.7071f, -0.7071f } }, // sine
        { 1.5f, { -0.625f, -0.25f, 0.125f, 0.375f, 0.125f } },    // halfway from triangle to saw
        { 3.0f, { 1.0f, 1.0f, 1.0f, -1.0f, -1.0f } },             // the pure pulse at width 0.5
    };
    const int points[] = { 10, 20, 30, 50, 70 };
    auto module = lwtest::makeModule("vco");
    module->setParam(3, 0.5f);
    auto display = makeDisplay(*module, 172, 70);
    for (const auto& row : table)
    {
        module->setParam(2, row.form);
        const auto image = lwtest::paintToImage(*display);
        for (int k = 0; k < 5; ++k)
        {
            const float y = meanRow(image, 6 + points[k], theme::amber);
            ASSERT_GE(y, 0.0f) << "form " << row.form << " point " << points[k];
            EXPECT_NEAR((35.0f - y) / 28.0f, row.expected[k], 0.08f) << "form " << row.form << " point " << points[k];
        }
    }
}

TEST(EnvelopeDisplay, RepaintsOnlyWhenAValueMovesAStepOf1Over200)
{
    auto module = lwtest::makeModule("adsr");
    auto display = makeDisplay(*module, 200, 62);
    EXPECT_TRUE(display->needsRepaint());
    EXPECT_FALSE(display->needsRepaint());
    module->setMeter(0, 0.002f); // still rounds to 0
    EXPECT_FALSE(display->needsRepaint());
    module->setMeter(0, 0.003f); // rounds to 1/200
    EXPECT_TRUE(display->needsRepaint());
    module->setMeter(0, 0.0065f); // still 1/200
    EXPECT_FALSE(display->needsRepaint());
    module->setParam(2, 0.5f);
    EXPECT_TRUE(display->needsRepaint());
    module->setParam(0, 2.0f);
    EXPECT_TRUE(display->needsRepaint());
    EXPECT_FALSE(display->needsRepaint());
}

class EnvelopePicture : public ::testing::Test
{
protected:
    // Plot width 188 and height 49, so sustain 0.5 lies on the middle of row 31.
    static constexpr float plotW = 188.0f;
    std::unique_ptr<lw::Module> module = lwtest::makeModule("adsr");
    std::unique_ptr<rack::LiveDisplay> display = makeDisplay(*module, 200, 63);

    void SetUp() override
    {
        for (int i : { 0, 1, 3 })
            module->setParam(i, 0.001f);
        module->setParam(2, 0.5f);
    }
};

TEST_F(EnvelopePicture, ShortTimesLeaveThePlateau035Of065)
{
    // Cube roots of 0.001 s are 0.1 each: the plateau runs from 0.2 to 0.55 of 0.65.
    const auto image = lwtest::paintToImage(*display);
    const auto plateau = lastRunInRow(image, 31, theme::pink);
    const float start = 6.0f + plotW * 0.2f / 0.65f;
    const float end = 6.0f + plotW * 0.55f / 0.65f;
    EXPECT_NEAR(static_cast<float>(plateau.getEnd()) + 0.5f, end, 2.0f);
    // The decay curve meets the plateau level tangentially, so its last pixels
    // join the run a little before the plateau starts.
    EXPECT_LE(static_cast<float>(plateau.getStart()), start + 1.0f);
    EXPECT_GE(static_cast<float>(plateau.getStart()), start - 12.0f);
    // The attack peaks at 0.1 of 0.65, the release ends at the plot's right edge.
    EXPECT_NEAR(meanRow(image, juce::roundToInt(6.0f + plotW * 0.1f / 0.65f), theme::pink), 7.5f, 3.0f);
    EXPECT_NEAR(meanRow(image, 6 + 187, theme::pink), 56.0f, 1.5f);
}

TEST_F(EnvelopePicture, LiveLevelBarOnlyAboveTheThreshold)
{
    // Level 0.25 puts the bar on rows 43 and 44, amber at 80 % over the dark ground.
    const auto bar = theme::dark.interpolatedWith(theme::amber, 0.8f);
    module->setMeter(0, 0.0005f);
    auto image = lwtest::paintToImage(*display);
    EXPECT_EQ(lwtest::countPixels(image, { 0, 0, 200, 63 }, bar, 30), 0);
    module->setMeter(0, 0.25f);
    image = lwtest::paintToImage(*display);
    EXPECT_GT(lwtest::countPixels(image, { 6, 43, 188, 1 }, bar, 30), 180);
}

// Publishes a frame as the audio thread does; with finishCopy false the
// copy is left in progress, as if the display looked in the middle of it.
void publish(lw::Scope& scope, const std::function<float(int)>& ch1, const std::function<float(int)>& ch2, bool active1, bool active2,
             bool finishCopy = true)
{
    scope.traceSequence.fetch_add(1);
    for (int i = 0; i < lw::Scope::points; ++i)
    {
        scope.trace[0][i].store(ch1(i));
        scope.trace[1][i].store(ch2(i));
    }
    scope.traceActive[0].store(active1);
    scope.traceActive[1].store(active2);
    scope.frameCount.fetch_add(1);
    if (finishCopy)
        scope.traceSequence.fetch_add(1);
}

class ScopePicture : public ::testing::Test
{
protected:
    std::unique_ptr<lw::Module> module = lwtest::makeModule("scope");
    lw::Scope& scope = dynamic_cast<lw::Scope&>(*module);
    std::unique_ptr<rack::LiveDisplay> display = makeDisplay(*module, 224, 60);

    static std::function<float(int)> constant(float v)
    {
        return [v](int) { return v; };
    }

    // Rows above and below the centre hold the two halves of the plot.
    int colourInHalf(const juce::Image& image, juce::Colour colour, bool upper)
    {
        const juce::Rectangle<int> area = upper ? juce::Rectangle<int>(5, 20, 214, 9) : juce::Rectangle<int>(5, 32, 214, 9);
        return lwtest::countPixels(image, area, colour, 40);
    }
};

TEST_F(ScopePicture, RepaintsOncePerFrameOrRangeChange)
{
    EXPECT_TRUE(display->needsRepaint());
    EXPECT_FALSE(display->needsRepaint());
    publish(scope, constant(1.0f), constant(0.0f), true, false);
    EXPECT_TRUE(display->needsRepaint());
    EXPECT_FALSE(display->needsRepaint());
    module->setParam(1, 3.0f);
    EXPECT_TRUE(display->needsRepaint());
    EXPECT_FALSE(display->needsRepaint());
}

TEST_F(ScopePicture, SamplesBeyondTheRangeStopAt11TimesHalfThePlot)
{
    // Plot (5, 6, 214, 48): centre row 30, half height 24; 1.1 of it puts
    // twice the range on row 3.6 and minus twice the range on row 56.4.
    const struct
    {
        float volts;
        int row;
    } table[] = { { 12.0f, 3 },
                  { -12.0f, 56 },
                  { 1e9f, 3 },
                  { std::numeric_limits<float>::infinity(), 3 },
                  { -std::numeric_limits<float>::infinity(), 56 } };
    for (const auto& row : table)
    {
        publish(scope, constant(row.volts), constant(0.0f), true, false);
        display->needsRepaint();
        const auto image = lwtest::paintToImage(*display);
        EXPECT_GT(lwtest::countPixels(image, { 5, row.row, 214, 1 }, theme::amber, 40), 200) << row.volts;
        EXPECT_EQ(colourInHalf(image, theme::amber, true) + colourInHalf(image, theme::amber, false), 0) << row.volts;
    }
}

TEST_F(ScopePicture, NotANumberDrawsOnTheCentreLine)
{
    // 61 high: the plot's centre lies on the middle of row 30.
    display->setSize(224, 61);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    publish(
        scope, [nan](int i) { return i % 2 == 0 ? nan : 0.0f; }, constant(nan), true, true);
    display->needsRepaint();
    const auto image = lwtest::paintToImage(*display);
    EXPECT_GT(lwtest::countPixels(image, { 5, 30, 214, 1 }, theme::amber, 40), 200);
    EXPECT_EQ(lwtest::countPixels(image, { 5, 6, 214, 22 }, theme::amber, 40), 0);
    EXPECT_EQ(lwtest::countPixels(image, { 5, 34, 214, 22 }, theme::amber, 40), 0);
}

TEST_F(ScopePicture, OnlyPatchedChannelsAreDrawn)
{
    const struct
    {
        bool active1, active2;
    } table[] = { { true, true }, { false, true }, { true, false }, { false, false } };
    for (const auto& row : table)
    {
        // Channel 1 (amber) on row 22, above the centre; channel 2 (blue) on row 37.
        publish(scope, constant(1.875f), constant(-1.875f), row.active1, row.active2);
        display->needsRepaint();
        const auto image = lwtest::paintToImage(*display);
        EXPECT_EQ(colourInHalf(image, theme::amber, true) > 100, row.active1);
        EXPECT_EQ(colourInHalf(image, theme::blue, false) > 100, row.active2);
        EXPECT_EQ(colourInHalf(image, theme::amber, false) + colourInHalf(image, theme::blue, true), 0);
    }
}

TEST_F(ScopePicture, AFrameThatCannotBeReadWholeKeepsThePicture)
{
    publish(scope, constant(1.875f), constant(0.0f), true, false);
    EXPECT_TRUE(display->needsRepaint());
    const auto before = lwtest::paintToImage(*display);
    ASSERT_GT(colourInHalf(before, theme::amber, true), 100);

    publish(scope, constant(-1.875f), constant(0.0f), true, false, false);
    EXPECT_FALSE(display->needsRepaint());
    EXPECT_TRUE(samePixels(lwtest::paintToImage(*display), before));

    scope.traceSequence.fetch_add(1); // the copy completes
    EXPECT_TRUE(display->needsRepaint());
    const auto after = lwtest::paintToImage(*display);
    EXPECT_EQ(colourInHalf(after, theme::amber, true), 0);
    EXPECT_GT(colourInHalf(after, theme::amber, false), 100);
}
} // namespace
