#include <qova/graphics/BlendMode.hpp>

namespace qv
{
const BlendMode BlendAlpha(BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha, BlendMode::Add, BlendMode::One,
                           BlendMode::OneMinusSrcAlpha, BlendMode::Add);

bool operator==(const BlendMode& left, const BlendMode& right)
{
    return left.colorSrcFactor == right.colorSrcFactor && left.colorDstFactor == right.colorDstFactor &&
           left.colorEquation == right.colorEquation && left.alphaSrcFactor == right.alphaSrcFactor &&
           left.alphaDstFactor == right.alphaDstFactor && left.alphaEquation == right.alphaEquation;
}

bool operator!=(const BlendMode& left, const BlendMode& right)
{
    return !(left == right);
}
} // namespace qv
