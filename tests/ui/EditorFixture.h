#pragma once

// An editor on a fresh processor, with every menu, alert and file dialog
// recorded instead of shown, so a test can answer them.
#include "tests/ui/UiTestKit.h"

#include "plugin/PluginProcessor.h"
#include "ui/EditorDialogs.h"
#include "ui/LitzenwirrEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace uitest
{
class RecordingDialogs : public EditorDialogs
{
public:
    struct Menu
    {
        juce::PopupMenu menu;
        juce::Component* target = nullptr;
        std::function<void(int)> done;
    };
    struct Alert
    {
        juce::MessageBoxOptions options;
        std::function<void(int)> done;
    };
    struct FileRequest
    {
        FileDialog dialog;
        std::function<void(const juce::File&)> done;
    };

    std::vector<Menu> menus;
    std::vector<Alert> alerts;
    std::vector<FileRequest> files;

    void showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void(int)> done) override
    {
        menus.push_back({ menu, options.getTargetComponent(), std::move(done) });
    }
    void showAlert(const juce::MessageBoxOptions& options, std::function<void(int)> done) override
    {
        alerts.push_back({ options, std::move(done) });
    }
    std::unique_ptr<juce::FileChooser> chooseFile(const FileDialog& dialog, std::function<void(const juce::File&)> done) override
    {
        files.push_back({ dialog, std::move(done) });
        return nullptr;
    }

    void clear()
    {
        menus.clear();
        alerts.clear();
        files.clear();
    }

    // Answers the last alert as the box would (null callbacks are allowed).
    void answerAlert(int result)
    {
        ASSERT_FALSE(alerts.empty());
        if (alerts.back().done)
            alerts.back().done(result);
    }
};

// The items of a menu as (text, item id) pairs, sub-menus not entered.
inline std::vector<std::pair<juce::String, int>> menuItems(const juce::PopupMenu& menu)
{
    std::vector<std::pair<juce::String, int>> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (! it.getItem().isSectionHeader && ! it.getItem().isSeparator)
            items.emplace_back(it.getItem().text, it.getItem().itemID);
    return items;
}

// Runs the action of the menu item with this text, as choosing it would.
inline void chooseItem(const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text == text)
        {
            ASSERT_TRUE(it.getItem().action != nullptr) << text;
            it.getItem().action();
            return;
        }
    FAIL() << "no menu item " << text;
}

class EditorTest : public ::testing::Test
{
protected:
    LitzenwirrProcessor processor;
    RecordingDialogs dialogs;
    std::unique_ptr<LitzenwirrEditor> editor;

    void TearDown() override { closeEditor(); }

    LitzenwirrEditor& openEditor()
    {
        closeEditor();
        // Made as the wrappers make it, so the processor knows an editor is open.
        LitzenwirrEditor::ScopedDialogs scoped(dialogs);
        editor.reset(dynamic_cast<LitzenwirrEditor*>(processor.createEditorIfNeeded()));
        if (editor == nullptr)
            throw std::logic_error("the processor made no LitzenwirrEditor");
        return *editor;
    }

    // Released the way the plug-in wrappers release it.
    void closeEditor()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted(editor.get());
        editor.reset();
    }

    template <typename T>
    T& part(const char* id)
    {
        auto* c = dynamic_cast<T*>(editor->findChildWithID(id));
        if (c == nullptr)
            throw std::logic_error(std::string("no editor part ") + id);
        return *c;
    }

    rack::PatchArea& rack() { return part<rack::PatchArea>(LitzenwirrEditor::Ids::rack); }

    // The module types in the engine, the output module left out.
    std::vector<std::string> engineTypes()
    {
        std::vector<std::string> types;
        for (auto* m : processor.engine.getModules())
            if (m->id != 0)
                types.push_back(m->spec->id);
        return types;
    }

    static std::vector<std::string> typesOf(const PatchData& patch)
    {
        std::vector<std::string> types;
        for (const auto& m : patch.modules)
            if (m.type != "output")
                types.push_back(m.type);
        return types;
    }

    // Runs the processor's change message, as the message loop would.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }
};
} // namespace uitest
