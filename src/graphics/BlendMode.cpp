#include <qova/graphics/BlendMode.hpp>

namespace qv
{
const BlendMode BlendAlpha(BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha, BlendMode::Add, BlendMode::One,
                           BlendMode::OneMinusSrcAlpha, BlendMode::Add);
} // namespace qv
