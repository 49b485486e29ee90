#pragma once

namespace qv
{
/// Where a text's lines sit within its wrap width (or, without one, the
/// widest line), by what each line shows: spaces hanging at a line's end
/// are left out. Part of QOVA::text.
enum class TextAlignment
{
    Start, ///< At the paragraph's start: left for left to right, right for right to left.
    End,   ///< At the paragraph's end.
    Center ///< Centred, on a whole pixel.
};
} // namespace qv
