// The rack's module edits: adding, duplicating, resetting, disconnecting and
// the deferred removal of modules, and the module and add menus that ask for them.
#include "ui/rack/PatchArea.h"
#include "ui/rack/RackGeometry.h"

#include <cmath>

namespace rack
{
void PatchArea::moduleMenuRequested(ModuleComponent& panel)
{
    juce::PopupMenu menu;
    menu.addSectionHeader(juce::String::fromUTF8(panel.module.spec->name.c_str()));
    menu.addItem(1, juce::String::fromUTF8("Duplizieren"));
    menu.addItem(2, juce::String::fromUTF8("Standardwerte"));
    menu.addItem(3, juce::String::fromUTF8("Alle Kabel lösen"));
    menu.addSeparator();
    menu.addItem(4, juce::String::fromUTF8("Entfernen"));
    // A menu opens in a window of its own: it takes the rack's look explicitly.
    menu.setLookAndFeel(&getLookAndFeel());

    // The result may arrive after a patch load gave another module this id:
    // it acts only on the panel it was opened for, and only while that exists.
    juce::Component::SafePointer<PatchArea> area(this);
    juce::Component::SafePointer<ModuleComponent> target(&panel);
    dialogs.showMenu(menu, juce::PopupMenu::Options(),
                     [area, target](int result)
                     {
                         if (area != nullptr)
                             area->moduleMenuDone(target, result);
                     });
}

void PatchArea::moduleMenuDone(juce::Component::SafePointer<ModuleComponent> panel, int result)
{
    if (result == 0 || panel == nullptr || ! stillInEngine(panel->module))
        return;
    switch (result)
    {
        case 1:
            duplicateModule(*panel);
            break;
        case 2:
            resetToDefaults(panel->module);
            break;
        case 3:
            disconnectAll(panel->module.id);
            break;
        case 4:
            removeModuleLater(panel);
            break;
        default:
            break;
    }
}

void PatchArea::duplicateModule(ModuleComponent& panel)
{
    const lw::Module& original = panel.module;
    auto* copy = engine.addModule(original.spec->id, original.x.load() + original.width() * geometry::gridStep, original.row.load());
    if (copy == nullptr)
    {
        reportIfRackFull(original.spec->id);
        return;
    }
    for (int i = 0; i < original.paramCount && i < copy->paramCount; ++i)
        copy->setParam(i, original.param(i));
    syncWithEngine(copy->id);
    cablesMoved();
}

void PatchArea::resetToDefaults(lw::Module& module)
{
    const auto& params = module.spec->params;
    for (int i = 0; i < module.paramCount && i < static_cast<int>(params.size()); ++i)
    {
        const auto& spec = params[static_cast<size_t>(i)];
        float v = spec.defaultValue;
        if (v > spec.max)
            v = spec.max;
        else if (v < spec.min)
            v = spec.min;
        if (spec.stepped)
            v = std::round(v);
        module.params[static_cast<size_t>(i)].store(v);
    }
}

void PatchArea::disconnectAll(int moduleId)
{
    for (const auto& cable : engine.getCables())
        if (cable.fromModule == moduleId || cable.toModule == moduleId)
            engine.disconnect(cable.toModule, cable.toPort);
    syncWithEngine();
}

void PatchArea::moduleRemoveRequested(ModuleComponent& panel)
{
    removeModuleLater(&panel);
}

void PatchArea::removeModuleLater(juce::Component::SafePointer<ModuleComponent> panel)
{
    // Posted: the panel asking must not be deleted inside its own mouse callback.
    juce::Component::SafePointer<PatchArea> area(this);
    juce::MessageManager::callAsync(
        [area, panel]
        {
            if (area != nullptr && panel != nullptr)
                area->removeModuleNow(panel.getComponent());
        });
}

void PatchArea::removeModuleNow(ModuleComponent* panel)
{
    if (! stillInEngine(panel->module))
        return;
    const int id = panel->module.id;
    // The panel goes first, so it never outlives its module.
    deletePanelsWhere([panel](const ModuleComponent& p) { return &p == panel; });
    engine.removeModule(id);
    syncWithEngine();
}

void PatchArea::fillAddMenu(juce::PopupMenu& menu, lw::Category category, std::function<void(const std::string&)> onChosen)
{
    for (const auto& spec : lw::registry())
        if (spec.category == category)
        {
            const std::string typeId = spec.id;
            menu.addItem(juce::String::fromUTF8(spec.name.c_str()), [onChosen, typeId] { onChosen(typeId); });
        }
}

void PatchArea::showAddMenu(juce::Point<int> rackPos, juce::Point<int> screenPos)
{
    juce::PopupMenu menu;
    menu.addSectionHeader(juce::String::fromUTF8("Modul hinzufügen"));
    juce::Component::SafePointer<PatchArea> area(this);
    for (int category = lw::sources; category <= lw::utilities; ++category)
    {
        juce::PopupMenu sub;
        fillAddMenu(sub, static_cast<lw::Category>(category),
                    [area, rackPos](const std::string& typeId)
                    {
                        if (area != nullptr)
                            area->addModule(typeId, rackPos);
                    });
        menu.addSubMenu(juce::String::fromUTF8(lw::categoryName(category)), sub, true);
    }
    menu.setLookAndFeel(&getLookAndFeel());
    dialogs.showMenu(menu, juce::PopupMenu::Options().withTargetScreenArea({ screenPos.x, screenPos.y, 1, 1 }), nullptr);
}

void PatchArea::addModule(const std::string& typeId, std::optional<juce::Point<int>> rackPos)
{
    const auto* spec = lw::findSpec(typeId);
    if (spec == nullptr || spec->category == lw::system)
        return;
    juce::Point<int> slot;
    if (rackPos.has_value())
        slot = { std::max(geometry::snapToGrid(static_cast<float>(rackPos->x)), 0),
                 std::max((rackPos->y - geometry::topMargin) / geometry::rowPitch, 0) };
    else
        slot = findFreeSlot(spec->width * geometry::gridStep);

    auto* module = engine.addModule(typeId, slot.x, slot.y);
    if (module == nullptr)
    {
        reportIfRackFull(typeId);
        return;
    }
    // The new module wins ties in the first packing, so it lands where asked
    // and pushes a neighbour at the same x to the right.
    syncWithEngine(module->id);
    scrollIntoView(module->id);
    cablesMoved();
}

void PatchArea::scrollIntoView(int moduleId)
{
    auto* panel = panelFor(moduleId);
    if (panel == nullptr)
        return;
    const auto bounds = panel->getBoundsInParent();
    if (! viewport.getViewArea().contains(bounds))
        viewport.setViewPosition(std::max(bounds.getX() - 40, 0), std::max(bounds.getY() - 20, 0));
}

bool PatchArea::reportIfRackFull(const std::string& typeId)
{
    // Full by module count or by the delay memory the type would add.
    const bool full = ! engine.hasRoomFor(typeId);
    // The alert belongs to the editor the rack sits in, if any: JUCE takes its
    // look from there and centres it on it.
    if (full)
        dialogs.showAlert(juce::MessageBoxOptions()
                              .withIconType(juce::MessageBoxIconType::WarningIcon)
                              .withTitle(juce::String::fromUTF8("Rack voll"))
                              .withMessage(juce::String::fromUTF8("Das Rack fasst keine weiteren Module."))
                              .withButton("OK")
                              .withAssociatedComponent(findParentComponentOfClass<juce::AudioProcessorEditor>()),
                          nullptr);
    return full;
}
} // namespace rack
