#include <qova/Config.hpp>
#include <qova/system/Version.hpp>

namespace qv
{
// The version header as the library was compiled, whatever headers the
// program sees.
Version getVersion()
{
    return {QOVA_VERSION_MAJOR, QOVA_VERSION_MINOR, QOVA_VERSION_PATCH};
}
} // namespace qv
