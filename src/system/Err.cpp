#include <qova/system/Err.hpp>

#include "system/DefaultErrStreamBuf.hpp"

namespace qv
{
std::ostream& err()
{
    // Function-local statics are built once even when threads race for the
    // first call; they are destroyed in reverse order, the stream first.
    static priv::DefaultErrStreamBuf buffer;
    static std::ostream stream(&buffer);
    return stream;
}
} // namespace qv
