#include <qova/graphics/RenderStates.hpp>

namespace qv
{
// NOTE: built from default-constructed values rather than from BlendAlpha and
// Transform::Identity, whose files may be initialised after this one.
const RenderStates RenderStates::Default(BlendMode(), Transform(), nullptr, nullptr);
} // namespace qv
