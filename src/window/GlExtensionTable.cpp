/*
 * Resolves a table of extensions in two steps: findGlExtensions only gathers status words and
 * addresses, and storeGlExtensions then writes them through the pointers in the rows, so both
 * calls need the same rows in the same order.
 */
#include "window/GlExtensionTable.hpp"

namespace qv
{
namespace priv
{
GlExtensionFindings findGlExtensions(const GlExtensionRow* rows, std::size_t rowCount,
                                     const GlExtensionQuery& isOffered, const GlFunctionLookup& lookup)
{
    GlExtensionFindings findings;
    findings.status.assign(rowCount, 0);
    findings.addresses.resize(rowCount);
    for (std::size_t row = 0; row < rowCount; ++row)
    {
        if (!isOffered(rows[row].name))
            continue;
        // Starting at 1 keeps an offered extension apart from the 0 of a missing one: three entry
        // points, two of them null, give 3.
        std::int32_t status = 1;
        for (std::size_t i = 0; i < rows[row].entryPointCount; ++i)
        {
            const GlFunctionPointer address = lookup(rows[row].entryPoints[i].name);
            findings.addresses[row].push_back(address);
            if (!address)
                ++status;
        }
        findings.status[row] = status;
    }
    return findings;
}

void storeGlExtensions(const GlExtensionRow* rows, std::size_t rowCount, const GlExtensionFindings& findings)
{
    for (std::size_t row = 0; row < rowCount; ++row)
    {
        *rows[row].status = findings.status[row];
        for (std::size_t i = 0; i < findings.addresses[row].size(); ++i)
            rows[row].entryPoints[i].store(findings.addresses[row][i]);
    }
}
} // namespace priv
} // namespace qv
