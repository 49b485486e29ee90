#pragma once

namespace qv
{
/// The direction of a text's paragraphs, which decides where lines start
/// and how neutral characters (spaces, punctuation) between runs of the two
/// directions are placed. Part of QOVA::text.
enum class TextDirection
{
    Auto,        ///< Each paragraph's first strong character (left to right without one).
    LeftToRight, ///< Every paragraph left to right.
    RightToLeft  ///< Every paragraph right to left.
};
} // namespace qv
