#pragma once

#include "engine/PatchData.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// The external form of a patch: a "PATCH" tree, written as XML it is a
// patch file and the "PATCH" child of the host state.
juce::ValueTree patchToTree(const PatchData& patch);
PatchData patchFromTree(const juce::ValueTree& tree);

// Patch files. Files larger than this are refused before they are read.
constexpr size_t maxPatchFileBytes = 4 * 1024 * 1024;

// The text of a patch file for `patch`.
juce::String patchToFileText(const PatchData& patch);

// A patch file's contents, or nothing when the bytes are not a patch: not a
// well-formed, bounded document, or a root other than "PATCH" (any case).
std::optional<PatchData> patchFromFileText(const void* data, size_t size);
std::optional<PatchData> loadPatchFile(const juce::File& file);

namespace lw
{
// Names of the tree's elements and the attributes the state shares with it.
namespace treeIds
{
extern const juce::Identifier patch;
extern const juce::Identifier param;
extern const juce::Identifier id;
extern const juce::Identifier value;
} // namespace treeIds

// Numeric attributes of patch files and host states, read by the project's
// own bounded reader and never by JUCE's conversions: a missing attribute or
// text without a number reads 0, whole numbers saturate instead of wrapping.
int32_t intAttribute(const juce::ValueTree& tree, const juce::Identifier& name);
double doubleAttribute(const juce::ValueTree& tree, const juce::Identifier& name);
} // namespace lw
