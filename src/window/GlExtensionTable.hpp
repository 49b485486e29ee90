#pragma once

#include "window/GlContext.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace qv
{
namespace priv
{
using GlFunctionPointer = GlContext::GlFunctionPointer;

// One entry point of an extension: its name, and how its address is stored
// in the typed pointer the library calls through.
struct GlEntryPoint
{
    const char* name;
    void (*store)(GlFunctionPointer address);
};

template <auto& pointer>
void storeAddress(GlFunctionPointer address)
{
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(address);
}

// One extension of a loader's table: its name, its status word and its entry
// points (none when the extension adds no function).
struct GlExtensionRow
{
    const char* name;
    std::int32_t* status;
    const GlEntryPoint* entryPoints;
    std::size_t entryPointCount;
};

template <std::size_t count>
constexpr GlExtensionRow withEntryPoints(const char* name, std::int32_t& status,
                                         const GlEntryPoint (&entryPoints)[count])
{
    return GlExtensionRow{name, &status, entryPoints, count};
}

constexpr GlExtensionRow withoutEntryPoints(const char* name, std::int32_t& status)
{
    return GlExtensionRow{name, &status, nullptr, 0};
}

using GlExtensionQuery = std::function<bool(const char* name)>;
using GlFunctionLookup = std::function<GlFunctionPointer(const char* name)>;

// What a walk of a table found, row by row: the status word (0 when the
// extension is not offered, 1 + the number of entry points that did not
// resolve when it is) and the addresses of its entry points, in order.
struct GlExtensionFindings
{
    std::vector<std::int32_t> status;
    std::vector<std::vector<GlFunctionPointer>> addresses;
};

// Walks the rows in order; isOffered tells which extensions are there and
// lookup resolves their entry points. Nothing is stored yet.
GlExtensionFindings findGlExtensions(const GlExtensionRow* rows, std::size_t rowCount,
                                     const GlExtensionQuery& isOffered, const GlFunctionLookup& lookup);

// Sets every row's status word, and the entry points of the rows found; the
// others keep their last addresses.
void storeGlExtensions(const GlExtensionRow* rows, std::size_t rowCount, const GlExtensionFindings& findings);
} // namespace priv
} // namespace qv
