#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace qv
{
namespace test
{
// Redirects what err() writes for the lifetime of the capture.
class ErrCapture
{
public:
    ErrCapture();
    ~ErrCapture();

    ErrCapture(const ErrCapture&) = delete;
    ErrCapture& operator=(const ErrCapture&) = delete;

    std::string text() const { return m_captured.str(); }

    // The captured text split at '\n'; a trailing newline adds no empty line.
    std::vector<std::string> lines() const;

    void clear() { m_captured.str(std::string()); }

private:
    std::ostringstream m_captured;
    std::streambuf* m_previous;
};
} // namespace test
} // namespace qv
