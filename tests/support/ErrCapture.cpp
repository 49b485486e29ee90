/*
 * Redirects err() into memory by swapping its stream buffer, and hands the old buffer back at
 * destruction. Nested captures must therefore end in reverse order of their start.
 */
#include "support/ErrCapture.hpp"

#include <qova/system/Err.hpp>

namespace qv
{
namespace test
{
ErrCapture::ErrCapture() : m_previous(err().rdbuf(m_captured.rdbuf()))
{
}

ErrCapture::~ErrCapture()
{
    err().rdbuf(m_previous);
}

std::vector<std::string> ErrCapture::lines() const
{
    std::vector<std::string> result;
    std::istringstream stream(m_captured.str());
    std::string line;
    while (std::getline(stream, line))
        result.push_back(line);
    return result;
}
} // namespace test
} // namespace qv
