/*
 * Takes over the program's opengl32 imports by defining the linker's import slots itself and
 * filling them at start-up. The function lists are expanded under changing QVB_SPY definitions, so
 * each name gets a thunk, a counter, a jump target and a row in one of two tables. The function
 * apply turns the current mode into pointers for one row; start-up, setMode and the
 * wglGetProcAddress replacement all go through it. Callers of a listed extension hold its thunk's
 * address, so a mode change reaches them only through the thunk's target.
 */
#include "gl_spy.hpp"

#include "../common/bench.hpp"

#include <cstring>

// Declarations of every spied function: the import slot the linker takes,
// the thunk, its counter and the address the thunk jumps to.
#define QVB_SPY(name)                                                                                                  \
    extern "C" {                                                                                                       \
    void* __imp_##name = nullptr;                                                                                      \
    void* qvb_target_##name = nullptr;                                                                                 \
    unsigned long long qvb_count_##name = 0;                                                                           \
    void qvb_thunk_##name();                                                                                           \
    }
#include "gl_functions.inc"
#include "ext_functions.inc"
#undef QVB_SPY

extern "C" void qvb_noop();

// thunk: count, then tail-jump with every argument register untouched.
#define QVB_SPY(name)                                                                                                  \
    ".globl qvb_thunk_" #name "\n"                                                                                     \
    ".def qvb_thunk_" #name "; .scl 2; .type 32; .endef\n"                                                             \
    "qvb_thunk_" #name ":\n"                                                                                           \
    "    incq qvb_count_" #name "(%rip)\n"                                                                             \
    "    jmpq *qvb_target_" #name "(%rip)\n"
// Writing eax also clears the upper half of rax, so integer and pointer results both read as zero.
// The Win64 caller cleans up its own stack, so this one stub can stand in for any argument list.
asm(".text\n"
    ".globl qvb_noop\n"
    ".def qvb_noop; .scl 2; .type 32; .endef\n"
    "qvb_noop:\n"
    "    xorl %eax, %eax\n"
    "    ret\n"
#include "gl_functions.inc"
#include "ext_functions.inc"
);
#undef QVB_SPY

namespace
{
// Function pointers of different types, converted through an object pointer.
template <typename To, typename From>
To fnCast(From f)
{
    return reinterpret_cast<To>(reinterpret_cast<void*>(f));
}

struct Entry
{
    const char* name;
    void** slot; // the import slot, or null for extension entry points
    void** target;
    unsigned long long* count;
    void* thunk;
    // Null until looked up: imports get it in qvbSpyInit, extensions at their first successful
    // wglGetProcAddress.
    void* real;
};

// clang-format off
#define QVB_SPY(name) {#name, &__imp_##name, &qvb_target_##name, &qvb_count_##name, reinterpret_cast<void*>(&qvb_thunk_##name), nullptr},
Entry imports[] = {
#include "gl_functions.inc"
};
#undef QVB_SPY
#define QVB_SPY(name) {#name, nullptr, &qvb_target_##name, &qvb_count_##name, reinterpret_cast<void*>(&qvb_thunk_##name), nullptr},
Entry extensions[] = {
#include "ext_functions.inc"
};
#undef QVB_SPY
// clang-format on

qvb::spy::Mode currentMode = qvb::spy::Mode::Real;
unsigned long long getProcAddressCount = 0;

bool isGl(const char* name)
{
    return name[0] == 'g' && name[1] == 'l';
}

void* noopAddress()
{
    return reinterpret_cast<void*>(&qvb_noop);
}

void apply(Entry& e)
{
    using qvb::spy::Mode;
    if (!e.real)
    {
        // Not exported by this opengl32: counted, does nothing.
        *e.target = noopAddress();
        // A missing import keeps its thunk in every mode, so calls to it are counted even in Real
        // mode.
        if (e.slot)
            *e.slot = e.thunk;
        return;
    }
    const bool noop = currentMode == Mode::Noop && isGl(e.name);
    *e.target = noop ? noopAddress() : e.real;
    // Outside Count mode a resolved import bypasses its thunk and its counter stands still; an
    // extension has no slot, so its thunk counts in every mode.
    if (e.slot)
        *e.slot = currentMode == Mode::Count ? e.thunk : *e.target;
}

using GetProcFn = PROC(WINAPI*)(LPCSTR);
GetProcFn realWglGetProcAddress = nullptr;

bool usable(PROC p)
{
    const auto v = reinterpret_cast<std::intptr_t>(p);
    // Besides null, some drivers report failure as 1, 2, 3 or -1; the signed cast lets -1 match a
    // pointer with all bits set.
    return p && v != 1 && v != 2 && v != 3 && v != -1;
}

PROC WINAPI spyWglGetProcAddress(LPCSTR name)
{
    ++getProcAddressCount;
    PROC real = realWglGetProcAddress(name);
    if (!usable(real) || !name)
        return real;
    for (Entry& e : extensions)
        if (std::strcmp(e.name, name) == 0)
        {
            // Set before apply, which would otherwise aim the thunk at the no-op. A later lookup
            // that returns another address replaces this one for everyone holding the thunk.
            e.real = reinterpret_cast<void*>(real);
            apply(e);
            return fnCast<PROC>(e.thunk);
        }
    return real;
}
} // namespace

extern "C" {
void* __imp_wglGetProcAddress = nullptr;
}

// Runs before any C++ static object of the program or the library is built.
__attribute__((constructor(101))) static void qvbSpyInit()
{
    // The module is not freed, since the slots and targets keep addresses inside it.
    HMODULE gl = LoadLibraryA("opengl32.dll");
    for (Entry& e : imports)
    {
        e.real = gl ? reinterpret_cast<void*>(GetProcAddress(gl, e.name)) : nullptr;
        apply(e);
    }
    // No extension has a real address yet, so each target becomes qvb_noop and no thunk can jump
    // through null.
    for (Entry& e : extensions)
        apply(e);
    realWglGetProcAddress = gl ? fnCast<GetProcFn>(GetProcAddress(gl, "wglGetProcAddress")) : nullptr;
    __imp_wglGetProcAddress = reinterpret_cast<void*>(&spyWglGetProcAddress);
}

namespace qvb
{
namespace spy
{
void setMode(Mode m)
{
    currentMode = m;
    for (Entry& e : imports)
        apply(e);
    // Extensions not looked up yet keep the no-op target from start-up.
    for (Entry& e : extensions)
        if (e.real)
            apply(e);
}

Mode mode()
{
    return currentMode;
}

void resetCounts()
{
    for (Entry& e : imports)
        *e.count = 0;
    for (Entry& e : extensions)
        *e.count = 0;
    getProcAddressCount = 0;
}

std::vector<std::pair<std::string, std::uint64_t>> counts()
{
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (Entry& e : imports)
        if (*e.count)
            out.emplace_back(e.name, *e.count);
    for (Entry& e : extensions)
        if (*e.count)
            out.emplace_back(e.name, *e.count);
    if (getProcAddressCount)
        out.emplace_back("wglGetProcAddress", getProcAddressCount);
    return out;
}

std::uint64_t totalGlCalls()
{
    std::uint64_t n = 0;
    for (Entry& e : imports)
        if (isGl(e.name))
            n += *e.count;
    for (Entry& e : extensions)
        if (isGl(e.name))
            n += *e.count;
    return n;
}

std::uint64_t totalWglCalls()
{
    // wglGetProcAddress has no table row, so its separate counter is the starting value; it counts
    // in every mode.
    std::uint64_t n = getProcAddressCount;
    for (Entry& e : imports)
        if (!isGl(e.name))
            n += *e.count;
    for (Entry& e : extensions)
        if (!isGl(e.name))
            n += *e.count;
    return n;
}

std::string describeCounts(double per)
{
    std::string text;
    for (const auto& c : counts())
    {
        char buf[96];
        // With per = 3, 999 calls print as "x333"; %g keeps six significant digits, so 1234567
        // prints as 1.23457e+06.
        std::snprintf(buf, sizeof buf, "%s x%g ", c.first.c_str(), static_cast<double>(c.second) / per);
        text += buf;
    }
    return text;
}
} // namespace spy
} // namespace qvb
