#pragma once

// The editor's size and zoom limits; a remembered value of 0 means "not set".
namespace lw::editorLimits
{
constexpr int defaultWidth = 1440;
constexpr int defaultHeight = 900;
constexpr int minWidth = 1100;
constexpr int minHeight = 700;
constexpr int maxWidth = 3400;
constexpr int maxHeight = 2200;
// The smallest size a remembered one opens at, where every part still has a
// size: the rack and the keyboard span the width less 16 px on each side (the
// keyboard's keys need some of it), and the rack the height less the header
// (112 px) and the keyboard band below it (134 px).
constexpr int minDrawableWidth = 33;
constexpr int minDrawableHeight = 246;
constexpr float minZoom = 0.4f;
constexpr float maxZoom = 1.5f;
constexpr float defaultZoom = 0.8f;
// The widest range a restored zoom may take; the zoom slider keeps to the one above.
constexpr float minStoredZoom = 0.05f;
constexpr float maxStoredZoom = 4.0f;
} // namespace lw::editorLimits
