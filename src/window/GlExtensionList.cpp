#include "window/GlExtensionList.hpp"

namespace qv
{
namespace priv
{
std::vector<std::string> splitExtensionString(const char* extensions)
{
    std::vector<std::string> names;
    if (!extensions)
        return names;

    const char* pieceBegin = extensions;
    for (const char* c = extensions;; ++c)
    {
        if (*c == ' ' || *c == '\0')
        {
            names.emplace_back(pieceBegin, c);
            if (*c == '\0')
                break;
            pieceBegin = c + 1;
        }
    }
    return names;
}

std::vector<std::string> collectIndexedExtensions(std::size_t count,
                                                  const std::function<const char*(std::size_t)>& nameAt)
{
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // NOTE: a driver may give null for an index it reported; such an entry carries no name.
        if (const char* name = nameAt(i))
            names.emplace_back(name);
    }
    return names;
}
} // namespace priv
} // namespace qv
