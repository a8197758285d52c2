#pragma once

// The editor in a real window on the test's display, made and released the
// way the plug-in wrappers do it.
#include "plugin/PluginProcessor.h"
#include "ui/LitzenwirrEditor.h"

#include <memory>

namespace lwtest
{
inline void settle(int ms = 200)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

class DesktopEditor
{
public:
    DesktopEditor(LitzenwirrProcessor& p, EditorDialogs& dialogs) : processor(p)
    {
        LitzenwirrEditor::ScopedDialogs scoped(dialogs);
        editor.reset(dynamic_cast<LitzenwirrEditor*>(processor.createEditorIfNeeded()));
        if (editor == nullptr)
            return;
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        settle();
    }
    ~DesktopEditor() { close(); }

    LitzenwirrEditor* get() const { return editor.get(); }
    LitzenwirrEditor* operator->() const { return editor.get(); }

    void close()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted(editor.get());
        editor.reset();
    }

private:
    LitzenwirrProcessor& processor;
    std::unique_ptr<LitzenwirrEditor> editor;
};
} // namespace lwtest
