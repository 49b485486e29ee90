#pragma once

#include <qova/Config.hpp>

#include <cstdint>

namespace qv
{
/// How a draw's colours are combined with what the target already holds:
/// result = src * srcFactor (equation) dst * dstFactor, for the colour channels
/// and for alpha separately.
struct QOVA_GRAPHICS_API BlendMode
{
    /// What a colour is multiplied by.
    enum Factor : std::int32_t
    {
        Zero,             ///< (0, 0, 0, 0)
        One,              ///< (1, 1, 1, 1)
        SrcColor,         ///< (src.r, src.g, src.b, src.a)
        OneMinusSrcColor, ///< (1, 1, 1, 1) - (src.r, src.g, src.b, src.a)
        DstColor,         ///< (dst.r, dst.g, dst.b, dst.a)
        OneMinusDstColor, ///< (1, 1, 1, 1) - (dst.r, dst.g, dst.b, dst.a)
        SrcAlpha,         ///< (src.a, src.a, src.a, src.a)
        OneMinusSrcAlpha, ///< (1, 1, 1, 1) - (src.a, src.a, src.a, src.a)
        DstAlpha,         ///< (dst.a, dst.a, dst.a, dst.a)
        OneMinusDstAlpha  ///< (1, 1, 1, 1) - (dst.a, dst.a, dst.a, dst.a)
    };

    /// How the two products are combined.
    enum Equation : std::int32_t
    {
        Add,             ///< src * srcFactor + dst * dstFactor
        Subtract,        ///< src * srcFactor - dst * dstFactor
        ReverseSubtract, ///< dst * dstFactor - src * srcFactor

        // NOTE: numbered apart from the three above, so that the values right
        // after them stay invalid and fall back to Add as before.
        Min = 16, ///< min(src, dst), the factors unused; needs GL_EXT_blend_minmax
        Max = 17  ///< max(src, dst), the factors unused; needs GL_EXT_blend_minmax
    };

    /// Alpha blending, the same as BlendAlpha.
    constexpr BlendMode() = default;

    /// The six fields in order: colour factors and equation, then alpha's.
    constexpr BlendMode(Factor colorSourceFactor, Factor colorDestinationFactor, Equation colorBlendEquation,
                        Factor alphaSourceFactor, Factor alphaDestinationFactor, Equation alphaBlendEquation)
        : colorSrcFactor(colorSourceFactor), colorDstFactor(colorDestinationFactor), colorEquation(colorBlendEquation),
          alphaSrcFactor(alphaSourceFactor), alphaDstFactor(alphaDestinationFactor), alphaEquation(alphaBlendEquation)
    {
    }

    Factor colorSrcFactor = SrcAlpha;         ///< The source factor of the colour channels.
    Factor colorDstFactor = OneMinusSrcAlpha; ///< The destination factor of the colour channels.
    Equation colorEquation = Add;             ///< The equation of the colour channels.
    Factor alphaSrcFactor = One;              ///< The source factor of alpha.
    Factor alphaDstFactor = OneMinusSrcAlpha; ///< The destination factor of alpha.
    Equation alphaEquation = Add;             ///< The equation of alpha.
};

/// @{
/// Modes are equal when all six fields are.
// Inline: every draw compares its mode with the one applied last.
constexpr bool operator==(const BlendMode& left, const BlendMode& right)
{
    return left.colorSrcFactor == right.colorSrcFactor && left.colorDstFactor == right.colorDstFactor &&
           left.colorEquation == right.colorEquation && left.alphaSrcFactor == right.alphaSrcFactor &&
           left.alphaDstFactor == right.alphaDstFactor && left.alphaEquation == right.alphaEquation;
}

constexpr bool operator!=(const BlendMode& left, const BlendMode& right)
{
    return !(left == right);
}
/// @}

/// Source drawn over destination by its alpha; the default of every draw.
extern QOVA_GRAPHICS_API const BlendMode BlendAlpha;
/// Source added to destination, weighted by its alpha: light, fire, glow.
extern QOVA_GRAPHICS_API const BlendMode BlendAdd;
/// Destination multiplied by source: shadows, tinting.
extern QOVA_GRAPHICS_API const BlendMode BlendMultiply;
/// Source replaces destination, alpha included.
extern QOVA_GRAPHICS_API const BlendMode BlendNone;
/// Source whose colour is already multiplied by its alpha drawn over
/// destination (One, OneMinusSrcAlpha for colour and alpha): for render
/// textures, whose pixels hold colour times alpha after alpha blending into
/// them, and for premultiplied pictures.
extern QOVA_GRAPHICS_API const BlendMode BlendPremultipliedAlpha;
} // namespace qv
