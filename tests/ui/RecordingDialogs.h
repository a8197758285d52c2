#pragma once

// Dialogs that record every menu, alert and file dialog instead of showing
// it, so a test can look at it and answer it; and helpers for recorded menus.
#include "ui/EditorDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace lwtest
{
class RecordingDialogs : public EditorDialogs
{
public:
    struct Menu
    {
        juce::PopupMenu menu;
        juce::Component* target = nullptr;
        juce::Rectangle<int> targetArea;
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
        menus.push_back({ menu, options.getTargetComponent(), options.getTargetScreenArea(), std::move(done) });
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
} // namespace lwtest
