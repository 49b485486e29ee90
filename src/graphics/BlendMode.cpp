/*
 * Defines the ready-made blend modes as constants; the first three arguments set factors and
 * equation for colour, the last three for alpha.
 */
#include <qova/graphics/BlendMode.hpp>

namespace qv
{
// Alpha takes One as source factor so it is not multiplied by itself: 0.5 over 0 gives 0.5, not
// 0.25.
const BlendMode BlendAlpha(BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha, BlendMode::Add, BlendMode::One,
                           BlendMode::OneMinusSrcAlpha, BlendMode::Add);
const BlendMode BlendAdd(BlendMode::SrcAlpha, BlendMode::One, BlendMode::Add, BlendMode::One, BlendMode::One,
                         BlendMode::Add);
const BlendMode BlendMultiply(BlendMode::DstColor, BlendMode::Zero, BlendMode::Add, BlendMode::DstColor,
                              BlendMode::Zero, BlendMode::Add);
const BlendMode BlendPremultipliedAlpha(BlendMode::One, BlendMode::OneMinusSrcAlpha, BlendMode::Add, BlendMode::One,
                                        BlendMode::OneMinusSrcAlpha, BlendMode::Add);
const BlendMode BlendNone(BlendMode::One, BlendMode::Zero, BlendMode::Add, BlendMode::One, BlendMode::Zero,
                          BlendMode::Add);
} // namespace qv
