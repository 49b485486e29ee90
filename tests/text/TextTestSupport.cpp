/*
 * Reads a font file whole and hands its bytes to FontFace::load, dropping the reason, so callers
 * judge by the returned pointer.
 */
#include "TextTestSupport.hpp"

#include <fstream>
#include <iterator>
#include <vector>

namespace qv
{
namespace test
{
std::shared_ptr<priv::FontFace> loadTestFace(const std::string& name)
{
    std::ifstream file(fontPath(name), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string reason;
    return priv::FontFace::load(std::move(bytes), 0, reason);
}
} // namespace test
} // namespace qv
