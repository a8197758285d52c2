#pragma once

#include "ui/ChoiceBoxAttachment.h"
#include "ui/EditorDialogs.h"
#include "ui/rack/PatchArea.h"

#include "engine/PatchData.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>
#include <vector>

class LitzenwirrProcessor;

// The product's window content: a header of commands above the rack and an
// on-screen keyboard. Its size and the rack's zoom live in the processor.
class LitzenwirrEditor : public juce::AudioProcessorEditor
{
public:
    // Child ids, so tests and accessibility tools can find the header's parts.
    struct Ids
    {
        static constexpr const char* link = "link";
        static constexpr const char* modulesLabel = "modulesLabel";
        static constexpr const char* patchLabel = "patchLabel";
        static constexpr const char* voicesLabel = "voicesLabel";
        static constexpr const char* zoomLabel = "zoomLabel";
        static constexpr const char* hint = "hint";
        static constexpr const char* templates = "templates";
        static constexpr const char* open = "open";
        static constexpr const char* save = "save";
        static constexpr const char* voices = "voices";
        static constexpr const char* zoom = "zoom";
        static constexpr const char* rack = "rack";
        static constexpr const char* keyboard = "keyboard";
    };

    static constexpr const char* siteUrl = "https://quarnklang.de";

    // `badgeSvg` is the maker's logo as an SVG document; one that does not
    // parse leaves the badge out.
    explicit LitzenwirrEditor(LitzenwirrProcessor& processor, EditorDialogs& dialogs = defaultDialogs(),
                              const juce::MemoryBlock& badgeSvg = embeddedBadge());
    ~LitzenwirrEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    bool hasBadge() const { return badge != nullptr; }
    // Where the subtitle is drawn; the hint line stays right of it.
    static juce::Rectangle<int> subtitleArea() { return { 122, 78, 340, 18 }; }
    static juce::String subtitleText();
    static juce::String titleText() { return "LITZENWIRR"; }
    static juce::String fullHintText();
    // The hint's tips in order; a narrow editor shows only the first ones.
    static const juce::StringArray& hintTips();

    static EditorDialogs& defaultDialogs();
    static juce::MemoryBlock embeddedBadge();

    // While one lives, editors built without explicit dialogs (as the
    // processor builds them) use these; tests answer them in place of the system.
    class ScopedDialogs
    {
    public:
        explicit ScopedDialogs(EditorDialogs& dialogs);
        ~ScopedDialogs();

    private:
        EditorDialogs* previous;
        JUCE_DECLARE_NON_COPYABLE(ScopedDialogs)
    };

private:
    LitzenwirrProcessor& processor;
    EditorDialogs& dialogs;
    juce::TooltipWindow tooltipWindow { this };
    std::unique_ptr<juce::Drawable> badge;
    juce::HyperlinkButton homepageLink;
    juce::Label modulesLabel;
    juce::Label patchLabel;
    juce::Label voicesLabel;
    juce::Label zoomLabel;
    juce::Label hintLabel;
    std::vector<std::unique_ptr<juce::TextButton>> categoryButtons;
    juce::TextButton templatesButton;
    juce::TextButton openButton;
    juce::TextButton saveButton;
    juce::ComboBox voicesBox;
    std::unique_ptr<ChoiceBoxAttachment> voicesAttachment;
    juce::Slider zoomSlider;
    rack::PatchArea patchArea;
    juce::MidiKeyboardComponent keyboard;
    std::unique_ptr<juce::FileChooser> fileChooser;

    void buildHeaderTexts();
    void buildCategoryButtons();
    void buildPatchButtons();
    void buildVoicesBox();
    void buildZoomSlider();
    void buildKeyboard();
    void layoutHint(juce::Rectangle<int> area);

    // The commands and dialogs behind the header (LitzenwirrEditorCommands.cpp).
    void showMenu(juce::PopupMenu& menu, juce::Component& target, std::function<void(int)> done);
    void showCategoryMenu(juce::TextButton& button, lw::Category category);
    void showTemplates();
    void openPatch();
    void openChosenFile(const juce::File& file);
    void savePatch();
    std::unique_ptr<juce::FileChooser> makeSaveChooser(const juce::File& initialFile);
    void saveToChosenFile(const juce::File& chosen);
    void writePatchFile(const juce::File& file);
    void confirmReplace(std::function<void()> action);
    void askToReplace(const juce::String& title, const juce::String& message, std::function<void()> onReplace);
    std::unique_ptr<juce::FileChooser> startFileDialog(const EditorDialogs::FileDialog& dialog,
                                                       void (LitzenwirrEditor::*then)(const juce::File&));
    void showMessage(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
    void showNotAPatch();

    static juce::String zoomToText(double value);
    void zoomSliderMoved();
    void zoomFollowsRack(float zoom);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LitzenwirrEditor)
};
