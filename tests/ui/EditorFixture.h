#pragma once

// An editor on a fresh processor, with every menu, alert and file dialog
// recorded instead of shown, so a test can answer them.
#include "tests/ui/RecordingDialogs.h"
#include "tests/ui/UiTestKit.h"

#include "plugin/PluginProcessor.h"
#include "ui/LitzenwirrEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lwtest
{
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
} // namespace lwtest
