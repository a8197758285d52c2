/*
 * Shows the engine's modules as panels in a zoomable, scrolling rack beside the fixed output
 * panel, and keeps both in step with the engine. syncWithEngine, run at construction and on each
 * change the processor broadcasts, removes panels whose module is gone, frees parked modules, adds
 * panels for new modules and packs the rows again. Each panel's place comes from its module's x
 * and row, with the zoom applied as a transform by layoutModule, and drags and drops write x and
 * row back to the module. A timer refreshes the panels, spreads the redraws of resampled layers
 * over ticks within a time budget and feeds the output meters.
 */
#include "ui/rack/PatchArea.h"

#include "ui/rack/MixerComponent.h"
#include "ui/rack/RackGeometry.h"

#include "engine/modules/utilities/Mixer.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

namespace rack
{
void PatchArea::Viewport::visibleAreaChanged(const juce::Rectangle<int>&)
{
    // Set in the constructor to move the cables with every scroll, and cleared in the destructor
    // before the content is let go.
    if (onVisibleAreaChanged)
        onVisibleAreaChanged();
}

// The output panel gets this area as its PatchHost.
PatchArea::PatchArea(LitzenwirrProcessor& p, EditorDialogs& d) : processor(p), engine(p.engine), dialogs(d), outputPanel(p, *this)
{
    content.scale = 1.0f;
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, true);
    viewport.setScrollBarThickness(geometry::scrollBarThickness);
    viewport.onVisibleAreaChanged = [this] { cablesMoved(); };

    addAndMakeVisible(viewport);
    addAndMakeVisible(outputPanel);
    addAndMakeVisible(overlay);

    overlay.onPaint = [this](juce::Graphics& g) { paintCables(g); };
    content.onAddMenu = [this](juce::Point<int> rackPos, juce::Point<int> screenPos) { showAddMenu(rackPos, screenPos); };

    // A stored zoom above 0 wins; otherwise resized derives the zoom from the viewport's height.
    if (const float stored = processor.editorZoom.load(); stored > 0.0f)
        zoom = stored;
    content.scale = zoom;

    processor.addChangeListener(this);
    syncWithEngine();
    startTimer(geometry::refreshPeriodMs);
}

PatchArea::~PatchArea()
{
    processor.removeChangeListener(this);
    // The panels are destroyed while the content and the viewport they sit in still exist.
    modules.clear();
    // The content goes before the viewport: let go of it while both exist.
    viewport.onVisibleAreaChanged = nullptr;
    viewport.setViewedComponent(nullptr, false);
}

juce::AudioProcessorValueTreeState& PatchArea::getValueTreeState()
{
    return processor.apvts;
}

void PatchArea::syncWithEngine()
{
    syncWithEngine(-1);
}

void PatchArea::syncWithEngine(int preferredId)
{
    const auto engineModules = engine.getModules();
    const auto inEngineList
        = [&engineModules](const lw::Module* m) { return std::find(engineModules.begin(), engineModules.end(), m) != engineModules.end(); };
    // Removing these panels first also ends any cable drag that holds one of their jacks.
    deletePanelsWhere([&inEngineList](const ModuleComponent& panel) { return ! inEngineList(&panel.module); });
    // Only now, with no panel left on a vanished module, may the parked ones
    // go. A module that a load on another thread parked after the list above
    // was taken still has its panel: it waits for the next sync.
    std::vector<std::unique_ptr<lw::Module>> unused;
    {
        const std::lock_guard<std::mutex> lock(processor.pendingMutex);
        auto& parked = processor.pendingModules;
        // Parked modules the engine still lists stay at the front in their order; the rest are
        // moved out and erased from the parked list.
        const auto firstUnused
            = std::stable_partition(parked.begin(), parked.end(), [&inEngineList](const auto& m) { return inEngineList(m.get()); });
        std::move(firstUnused, parked.end(), std::back_inserter(unused));
        parked.erase(firstUnused, parked.end());
    }
    // The unused modules are destroyed here, after the lock is released, so the mutex is held only
    // for the move.
    unused.clear();

    for (lw::Module* module : engineModules)
    {
        // Id 0 gets no panel, and a module that already has one is skipped, so repeated syncs add
        // no duplicates.
        if (module->id == 0 || panelFor(module->id) != nullptr)
            continue;
        std::unique_ptr<ModuleComponent> panel;
        // Mixer modules get their own panel subclass; any other module gets the standard panel.
        if (dynamic_cast<lw::Mixer*>(module) != nullptr)
            panel = std::make_unique<MixerComponent>(*module, *this);
        else
            panel = std::make_unique<ModuleComponent>(*module, *this);
        content.addAndMakeVisible(*panel);
        // JUCE copies a value box's colours from the look when it makes the box,
        // and this panel made its boxes before it had the rack's look.
        panel->sendLookAndFeelChange();
        modules.push_back(std::move(panel));
    }

    cables = engine.getCables();
    // While a cable is being dragged, the panels keep their present sizes.
    if (! draggingCable)
        for (auto& panel : modules)
            panel->updateSize();
    // On a tie in x, preferredId decides which panel keeps the place.
    packRows(preferredId);
    updateContentSize();

    repaintJacks();
    outputPanel.repaint();
    cablesMoved();
}

void PatchArea::deletePanelsWhere(const std::function<bool(const ModuleComponent&)>& doomed)
{
    // Survivors stay at the front in their order; each doomed panel is checked before the erase,
    // so no drag field or movingPanel points at a destroyed panel.
    auto firstDoomed = std::stable_partition(modules.begin(), modules.end(), [&doomed](const auto& panel) { return ! doomed(*panel); });
    for (auto it = firstDoomed; it != modules.end(); ++it)
    {
        // A drag holding a jack of this panel ends here, without a connection.
        bool holdsDragJack = false;
        (*it)->forEachJack([this, &holdsDragJack](JackComponent& jack)
                           { holdsDragJack = holdsDragJack || &jack == dragSource || &jack == dragTarget || &jack == dragOrigin; });
        if (holdsDragJack)
            resetCableDrag();
        if (it->get() == movingPanel)
            movingPanel = nullptr;
    }
    modules.erase(firstDoomed, modules.end());
}

bool PatchArea::stillInEngine(const lw::Module& module)
{
    const auto engineModules = engine.getModules();
    return std::find(engineModules.begin(), engineModules.end(), &module) != engineModules.end();
}

bool PatchArea::stillInEngine(const JackComponent& jack)
{
    // A jack with module id 0, such as the output panel's, always counts as present.
    if (jack.moduleId == 0)
        return true;
    // Any other jack counts only while its parent is a panel whose module the engine still lists.
    const auto* panel = dynamic_cast<const ModuleComponent*>(jack.getParentComponent());
    return panel != nullptr && stillInEngine(panel->module);
}

ModuleComponent* PatchArea::panelFor(int moduleId) const
{
    for (const auto& panel : modules)
        if (panel->module.id == moduleId)
            return panel.get();
    return nullptr;
}

void PatchArea::packRows(int preferredId)
{
    // The map keeps rows in ascending order, each with its panels.
    std::map<int, std::vector<ModuleComponent*>> rows;
    for (auto& panel : modules)
        rows[panel->module.row.load()].push_back(panel.get());

    for (auto& [row, panels] : rows)
    {
        std::stable_sort(panels.begin(), panels.end(),
                         [preferredId](ModuleComponent* a, ModuleComponent* b)
                         {
                             const int ax = a->module.x.load();
                             const int bx = b->module.x.load();
                             if (ax != bx)
                                 return ax < bx;
                             // At equal x the preferred module goes first, so a dropped panel
                             // takes the place it was dropped on and the one already there moves
                             // right.
                             return a->module.id == preferredId && b->module.id != preferredId;
                         });
        int end = 0;
        for (ModuleComponent* panel : panels)
        {
            const int snapped = geometry::snapToGrid(static_cast<float>(panel->module.x.load()));
            // Past the bound a load keeps, panels stack rather than run on.
            const int x = std::min(std::max(snapped, end), lw::Engine::maxRackX);
            // The packed x is written back, so the module and its panel agree.
            panel->module.x.exchange(x);
            layoutModule(*panel);
            end = x + panel->module.width() * geometry::gridStep;
        }
    }
}

void PatchArea::layoutModule(ModuleComponent& panel)
{
    // Bounds stay at zoom 1 and at the origin; the transform scales by zoom and moves the panel to
    // its rack position times zoom.
    panel.setBounds(0, 0, panel.module.width() * geometry::gridStep, geometry::panelHeight);
    const auto x = static_cast<float>(panel.module.x.load());
    const auto y = static_cast<float>(geometry::rowTop(panel.module.row.load()));
    panel.setTransform(juce::AffineTransform(zoom, 0.0f, x * zoom, 0.0f, zoom, y * zoom));
}

void PatchArea::updateContentSize()
{
    int right = 0;
    int rows = 0;
    for (const auto& panel : modules)
    {
        right = std::max(right, panel->module.x.load() + panel->module.width() * geometry::gridStep);
        rows = std::max(rows, panel->module.row.load() + 1);
    }
    // The content is never smaller than the viewport, and otherwise reaches past the rightmost
    // panel and the last row by the free room, scaled by zoom.
    const int width = std::max(viewport.getWidth(), juce::roundToInt(static_cast<float>(right + geometry::freeRoomRight) * zoom));
    const int height
        = std::max(viewport.getHeight(), juce::roundToInt(static_cast<float>(rows * geometry::rowPitch + geometry::freeRoomBelow) * zoom));
    content.setSize(width, height);
}

void PatchArea::repaintJacks()
{
    for (auto& panel : modules)
        panel->forEachJack([](JackComponent& jack) { jack.repaint(); });
    outputPanel.getLeftJack().repaint();
    outputPanel.getRightJack().repaint();
}

juce::Point<int> PatchArea::findFreeSlot(int widthPx) const
{
    const auto view = viewport.getViewArea().toFloat();
    // A row whose top is more than 0.7 of a row pitch above the view is skipped; last covers the
    // visible height plus 40 px, at least one row further.
    const int first = std::max(static_cast<int>(std::floor((view.getY() / zoom - geometry::topMargin) / geometry::rowPitch + 0.3f)), 0);
    const int last = first + std::max(static_cast<int>((view.getHeight() / zoom + 40.0f) / geometry::rowPitch), 1);
    // The left edge is the view's left plus 8 px, rounded to the grid and never below 0.
    const int left = std::max(juce::roundToInt((view.getX() / zoom + 8.0f) / geometry::gridStep) * geometry::gridStep, 0);
    const int right = static_cast<int>(view.getX() / zoom + view.getWidth() / zoom);

    for (int row = first; row <= last; ++row)
    {
        std::vector<std::pair<int, int>> spans;
        for (const auto& panel : modules)
            if (panel->module.row.load() == row)
            {
                const int x = panel->module.x.load();
                spans.emplace_back(x, x + panel->module.width() * geometry::gridStep);
            }
        std::sort(spans.begin(), spans.end());

        // Walks the row's spans sorted by start: a span ending at or before the candidate is
        // passed over, room before a span ends the search, and otherwise the candidate jumps to
        // the span's end. With spans [0,100) and [120,300) and width 50, the candidate goes 0,
        // 100, then 300.
        int candidate = left;
        for (const auto& [start, end] : spans)
        {
            if (end <= candidate)
                continue;
            if (candidate + widthPx <= start)
                break;
            candidate = end;
        }
        // A row is taken when the slot ends inside the view; the last row is taken whatever
        // remains.
        if (candidate + widthPx <= right || row == last)
            return { candidate, row };
    }
    return { left, last };
}

void PatchArea::moduleDragStarted(ModuleComponent& panel, const juce::MouseEvent& e)
{
    // Both the panel's start and the mouse's are kept in rack units at zoom 1.
    moduleDragOrigin = { panel.module.x.load(), geometry::rowTop(panel.module.row.load()) };
    moduleDragMouseStart = e.getEventRelativeTo(&content).position / zoom;
    panel.toFront(false);
}

void PatchArea::moduleDragged(ModuleComponent& panel, const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo(&content).position;
    // Only the transform follows the mouse, clamped at 0; the module keeps its old x and row until
    // the drop.
    const float nx = std::max(p.x / zoom - moduleDragMouseStart.x + static_cast<float>(moduleDragOrigin.x), 0.0f);
    const float ny = std::max(p.y / zoom - moduleDragMouseStart.y + static_cast<float>(moduleDragOrigin.y), 0.0f);
    panel.setTransform(juce::AffineTransform(zoom, 0.0f, nx * zoom, 0.0f, zoom, ny * zoom));
    if (movingPanel != &panel)
    {
        // From the first move on, this panel's cables are drawn live.
        movingPanel = &panel;
        cablesMoved();
    }
    repaintLiveCables();
    const auto inViewport = e.getEventRelativeTo(&viewport).getPosition();
    viewport.autoScroll(inViewport.x, inViewport.y, geometry::autoScrollBorder, geometry::autoScrollSpeed);
}

void PatchArea::moduleDragEnded(ModuleComponent& panel)
{
    const auto pos = panel.getPosition().toFloat().transformedBy(panel.getTransform());
    // The drop place is read back from the transform, divided by zoom and snapped to the grid; the
    // row is the nearest one to the panel's top.
    const int x = std::max(geometry::snapToGrid(pos.x / zoom), 0);
    const int row = std::max(juce::roundToInt((pos.y / zoom - geometry::topMargin) / geometry::rowPitch), 0);
    panel.module.x.exchange(x);
    panel.module.row.exchange(row);
    movingPanel = nullptr;
    // Packing with this module preferred lets it keep the spot it was dropped on.
    packRows(panel.module.id);
    updateContentSize();
    repaintLiveCables();
    cablesMoved();
}

void PatchArea::setZoom(float newZoom)
{
    const float z = juce::jlimit(geometry::minZoom, geometry::maxZoom, newZoom);
    const float oldZoom = zoom;
    const auto view = viewport.getViewArea();
    // The view's centre in rack units at the old zoom, placed back in the middle afterwards.
    const float cx = static_cast<float>(view.getX() + view.getWidth() / 2) / oldZoom;
    const float cy = static_cast<float>(view.getY() + view.getHeight() / 2) / oldZoom;

    zoom = z;
    processor.editorZoom.store(z);
    content.scale = z;
    for (auto& panel : modules)
    {
        // Each held layer shows its old image resampled until the timer lets it draw anew.
        panel->getLayer().holdThroughRescale();
        layoutModule(*panel);
    }
    updateContentSize();

    if (viewport.getViewedComponent() != nullptr)
        viewport.setViewPosition(static_cast<int>(cx * z) - viewport.getViewWidth() / 2,
                                 static_cast<int>(cy * z) - viewport.getViewHeight() / 2);
    content.repaint();
    cablesMoved();
    const auto newView = viewport.getViewPosition().toFloat();
    // The old cable image is scaled by z / oldZoom and shifted so that the old view's pixels land
    // where the new view shows them.
    cableLayer.holdThroughMove(
        juce::AffineTransform::scale(z / oldZoom).translated(view.getPosition().toFloat() * (z / oldZoom) - newView));
    if (onZoomChanged)
        onZoomChanged(z);
}

void PatchArea::resized()
{
    // The output panel takes up to its fixed width on the right; the viewport gets the rest less
    // the gap, never a negative width.
    const int ow = std::min(getWidth(), geometry::outputPanelWidth);
    outputPanel.setBounds(getWidth() - ow, 0, ow, getHeight());
    viewport.setBounds(0, 0, (getWidth() - ow) - std::min(getWidth() - ow, geometry::outputGap), getHeight());
    overlay.setBounds(getLocalBounds());

    if (processor.editorZoom.load() <= 0.0f)
    {
        // Automatic zoom fits two rows and the top margin into the viewport's height less the
        // scroll bar and 4 px, within the automatic bounds.
        zoom = juce::jlimit(geometry::minAutoZoom, geometry::maxAutoZoom,
                            static_cast<float>(viewport.getHeight() - geometry::scrollBarThickness - 4)
                                / static_cast<float>(2 * geometry::rowPitch + geometry::topMargin));
        content.scale = zoom;
        for (auto& panel : modules)
            layoutModule(*panel);
        if (onZoomChanged)
            onZoomChanged(zoom);
    }
    updateContentSize();
    cablesMoved();
}

void PatchArea::timerCallback()
{
    for (auto& panel : modules)
        panel->refresh();
    redrawResampledLayers();
    // The one place the output peaks are taken: each peak is shown once.
    const float peakLeft = engine.peakLeft.exchange(0.0f);
    const float peakRight = engine.peakRight.exchange(0.0f);
    outputPanel.updateMeters(peakLeft, peakRight);
}

// A few layers per tick, so that no frame after a zoom step takes much longer than a full repaint.
void PatchArea::redrawResampledLayers()
{
    double planned = 0.0;
    if (cableLayer.isResampled())
    {
        cableLayer.redrawWhenShown();
        overlay.repaint();
        // The cable layer counts for half the budget.
        planned += geometry::layerRedrawBudgetMs / 2.0;
    }
    for (auto& panel : modules)
    {
        auto& layer = panel->getLayer();
        if (! layer.isResampled())
            continue;
        // The first layer always goes; each further one only while its last draw time still fits
        // in the budget.
        if (planned > 0.0 && planned + layer.drawMilliseconds() > geometry::layerRedrawBudgetMs)
            break;
        // A layer that drew in no measurable time still counts for 0.1 ms.
        planned += std::max(layer.drawMilliseconds(), 0.1);
        layer.redrawWhenShown();
        panel->repaint();
    }
}

void PatchArea::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Any drag in progress is dropped before the panels are synced with the engine.
    resetCableDrag();
    syncWithEngine();
}
} // namespace rack
