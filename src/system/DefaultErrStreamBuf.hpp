#pragma once

#include <streambuf>

namespace qv
{
namespace priv
{
// Output-only stream buffer that collects up to 64 characters and hands them
// to the C runtime's stderr in one fwrite, at each flush or when full; a
// flush also flushes stderr itself.
class DefaultErrStreamBuf : public std::streambuf
{
public:
    static constexpr int bufferSize = 64;

    DefaultErrStreamBuf();
    ~DefaultErrStreamBuf() override;

    DefaultErrStreamBuf(const DefaultErrStreamBuf&) = delete;
    DefaultErrStreamBuf& operator=(const DefaultErrStreamBuf&) = delete;

protected:
    int_type overflow(int_type character) override;
    int sync() override;

private:
    // Hands the pending characters to stderr; false when there were none.
    bool writePending();

    char m_buffer[bufferSize];
};
} // namespace priv
} // namespace qv
