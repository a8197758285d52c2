/*
 * Converts a patch between its engine form and a "PATCH" value tree of MODULE elements, each
 * holding PARAM children, followed by CABLE elements, and between that tree and XML text. Reading
 * goes through the strict XML reader, then patchFromTree, which reads every number with
 * intAttribute or doubleAttribute and keeps a parameter only when its value is usable.
 * loadPatchFile bounds the file size both before and after reading, so no more than one byte past
 * maxPatchFileBytes is ever loaded.
 */
#include "plugin/PatchTree.h"

#include "plugin/SafeXml.h"
#include "engine/ModuleSpec.h"
#include "engine/NumberText.h"

#include <cmath>
#include <limits>

// Defined here and shared with the processor, which finds the PATCH child and the PARAM entries of
// the host state by the same names.
const juce::Identifier lw::treeIds::patch("PATCH");
const juce::Identifier lw::treeIds::param("PARAM");
const juce::Identifier lw::treeIds::id("id");
const juce::Identifier lw::treeIds::value("value");

namespace
{
const juce::Identifier& patchType = lw::treeIds::patch;
const juce::Identifier& paramType = lw::treeIds::param;
const juce::Identifier& idId = lw::treeIds::id;
const juce::Identifier& valueId = lw::treeIds::value;
const juce::Identifier moduleType("MODULE");
const juce::Identifier cableType("CABLE");
const juce::Identifier versionId("version");
const juce::Identifier typeId("type");
const juce::Identifier xId("x");
const juce::Identifier rowId("row");
const juce::Identifier fromId("from");
const juce::Identifier fromPortId("fromPort");
const juce::Identifier toId("to");
const juce::Identifier toPortId("toPort");
const juce::Identifier colourId("colour");

// A missing property reads as empty text.
std::string textOf(const juce::ValueTree& tree, const juce::Identifier& name)
{
    return tree.getProperty(name).toString().toStdString();
}

// A value that is not a finite float takes the parameter's default; with no
// registered type to ask, the entry is dropped and the default stays anyway.
std::optional<float> parameterValue(const juce::ValueTree& param, const std::string& moduleTypeName, const std::string& paramId)
{
    // Narrowed only within a float's range, where the conversion is defined.
    const double value = lw::doubleAttribute(param, valueId);
    // NaN and both infinities fail this comparison, as does any value beyond a float's range such
    // as 1e39, so all of them fall through to the default lookup.
    if (std::abs(value) <= std::numeric_limits<float>::max())
        return static_cast<float>(value);
    // The default comes from the registered spec of the module's type, matched by parameter id; an
    // unknown type or id yields nothing and the entry is dropped.
    if (const lw::ModuleSpec* spec = lw::findSpec(moduleTypeName))
        for (const lw::ParamSpec& p : spec->params)
            if (p.id == paramId)
                return p.defaultValue;
    return std::nullopt;
}
} // namespace

int32_t lw::intAttribute(const juce::ValueTree& tree, const juce::Identifier& name)
{
    return readLeadingInt(textOf(tree, name));
}

double lw::doubleAttribute(const juce::ValueTree& tree, const juce::Identifier& name)
{
    return readLeadingDouble(textOf(tree, name));
}

juce::ValueTree patchToTree(const PatchData& patch)
{
    juce::ValueTree root(patchType);
    root.setProperty(versionId, 1, nullptr);
    for (const ModuleState& m : patch.modules)
    {
        juce::ValueTree module(moduleType);
        module.setProperty(idId, m.id, nullptr);
        module.setProperty(typeId, juce::String::fromUTF8(m.type.c_str()), nullptr);
        module.setProperty(xId, m.x, nullptr);
        module.setProperty(rowId, m.row, nullptr);
        for (const ParamState& p : m.params)
        {
            juce::ValueTree param(paramType);
            param.setProperty(idId, juce::String::fromUTF8(p.id.c_str()), nullptr);
            param.setProperty(valueId, static_cast<double>(p.value), nullptr);
            module.appendChild(param, nullptr);
        }
        root.appendChild(module, nullptr);
    }
    for (const CableState& c : patch.cables)
    {
        juce::ValueTree cable(cableType);
        cable.setProperty(fromId, c.from, nullptr);
        cable.setProperty(fromPortId, juce::String::fromUTF8(c.fromPort.c_str()), nullptr);
        cable.setProperty(toId, c.to, nullptr);
        cable.setProperty(toPortId, juce::String::fromUTF8(c.toPort.c_str()), nullptr);
        cable.setProperty(colourId, c.colour, nullptr);
        root.appendChild(cable, nullptr);
    }
    return root;
}

// Children of any other type, and non-PARAM children of a module, are skipped; modules and cables
// keep document order, and ids and cable ends are taken as read, with no check here that they
// refer to each other.
PatchData patchFromTree(const juce::ValueTree& tree)
{
    PatchData patch;
    for (const auto& child : tree)
    {
        if (child.hasType(moduleType))
        {
            ModuleState m;
            m.id = lw::intAttribute(child, idId);
            m.type = textOf(child, typeId);
            m.x = lw::intAttribute(child, xId);
            m.row = lw::intAttribute(child, rowId);
            for (const auto& param : child)
            {
                if (! param.hasType(paramType))
                    continue;
                std::string id = textOf(param, idId);
                // Only parameters whose value reads as a finite float, or whose default can be
                // found, enter the module.
                if (const auto value = parameterValue(param, m.type, id))
                    m.params.push_back(ParamState { std::move(id), *value });
            }
            patch.modules.push_back(std::move(m));
        }
        else if (child.hasType(cableType))
        {
            patch.cables.push_back(CableState { lw::intAttribute(child, fromId), textOf(child, fromPortId), lw::intAttribute(child, toId),
                                                textOf(child, toPortId), lw::intAttribute(child, colourId) });
        }
    }
    return patch;
}

juce::String patchToFileText(const PatchData& patch)
{
    // An empty string when no XML comes back.
    if (auto xml = patchToTree(patch).createXml())
        return xml->toString();
    return {};
}

std::optional<PatchData> patchFromFileText(const void* data, size_t size)
{
    lw::xml::Limits limits;
    limits.maxBytes = maxPatchFileBytes;
    auto xml = lw::xml::parse(static_cast<const char*>(data), size, limits);
    // The strict reader refuses input that is malformed or over maxPatchFileBytes; the root tag is
    // matched ignoring case, so "patch" is accepted too.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase(patchType.toString()))
        return std::nullopt;
    return patchFromTree(juce::ValueTree::fromXml(*xml));
}

std::optional<PatchData> loadPatchFile(const juce::File& file)
{
    // Refused before opening when the file is missing or already over the cap.
    if (! file.existsAsFile() || file.getSize() > static_cast<juce::int64>(maxPatchFileBytes))
        return std::nullopt;
    juce::MemoryBlock bytes;
    // Read at most one byte past the cap, in case the file grew meanwhile.
    juce::FileInputStream in(file);
    if (! in.openedOk())
        return std::nullopt;
    // If the file grew past the cap, the extra byte makes the size 4194305, above limits.maxBytes,
    // so the parse refuses it instead of reading a truncated prefix.
    in.readIntoMemoryBlock(bytes, static_cast<ssize_t>(maxPatchFileBytes + 1));
    return patchFromFileText(bytes.getData(), bytes.getSize());
}
