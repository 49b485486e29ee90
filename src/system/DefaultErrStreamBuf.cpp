#include "system/DefaultErrStreamBuf.hpp"

#include <cstdio>

namespace qv
{
namespace priv
{
DefaultErrStreamBuf::DefaultErrStreamBuf()
{
    setp(m_buffer, m_buffer + bufferSize);
}

DefaultErrStreamBuf::~DefaultErrStreamBuf()
{
    sync();
}

DefaultErrStreamBuf::int_type DefaultErrStreamBuf::overflow(int_type character)
{
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return sync();

    // The put area is full when the base calls us with a real character: the
    // piece goes out, and the line goes on.
    if (pptr() == epptr())
        writePending();
    return sputc(traits_type::to_char_type(character));
}

int DefaultErrStreamBuf::sync()
{
    // A flushed stream (every end of line) must reach the device at once: a
    // line left in the C runtime's buffer is lost when the process dies.
    if (writePending())
        std::fflush(stderr);
    return 0;
}

bool DefaultErrStreamBuf::writePending()
{
    if (pbase() == pptr())
        return false;

    // Write failures are ignored on purpose: the diagnostic stream must
    // never fall into a failed state because of the output device.
    const int count = static_cast<int>(pptr() - pbase());
    std::fwrite(pbase(), 1, static_cast<std::size_t>(count), stderr);
    setp(pbase(), epptr());
    return true;
}
} // namespace priv
} // namespace qv
