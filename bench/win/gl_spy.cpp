#include "gl_spy.hpp"

#include "../common/bench.hpp"

#include <cstring>

// Declarations of every spied function: the import slot the linker takes,
// the thunk, its counter and the address the thunk jumps to.
#define QVB_SPY(name)                                                                                                   \
    extern "C" {                                                                                                        \
    void* __imp_##name = nullptr;                                                                                       \
    void* qvb_target_##name = nullptr;                                                                                  \
    unsigned long long qvb_count_##name = 0;                                                                            \
    void qvb_thunk_##name();                                                                                            \
    }
#include "gl_functions.inc"
#include "ext_functions.inc"
#undef QVB_SPY

extern "C" void qvb_noop();

// thunk: count, then tail-jump with every argument register untouched.
#define QVB_SPY(name)                                                                                                   \
    ".globl qvb_thunk_" #name "\n"                                                                                      \
    ".def qvb_thunk_" #name "; .scl 2; .type 32; .endef\n"                                                             \
    "qvb_thunk_" #name ":\n"                                                                                            \
    "    incq qvb_count_" #name "(%rip)\n"                                                                              \
    "    jmpq *qvb_target_" #name "(%rip)\n"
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
    void* real;
};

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
        if (e.slot)
            *e.slot = e.thunk;
        return;
    }
    const bool noop = currentMode == Mode::Noop && isGl(e.name);
    *e.target = noop ? noopAddress() : e.real;
    if (e.slot)
        *e.slot = currentMode == Mode::Count ? e.thunk : *e.target;
}

using GetProcFn = PROC(WINAPI*)(LPCSTR);
GetProcFn realWglGetProcAddress = nullptr;

// Timed platform functions: a typed wrapper each, adding up the time inside.
enum TimedIndex
{
    T_wglChoosePixelFormatARB,
    T_wglGetPixelFormatAttribivARB,
    T_wglCreateContextAttribsARB,
    T_DescribePixelFormat,
    T_ChoosePixelFormat,
    T_SetPixelFormat,
    T_SwapBuffers,
    T_wglCreateContext,
    T_wglShareLists,
    T_joyGetPosEx,
    T_joyGetDevCapsW,
    T_timeBeginPeriod,
    T_Count
};
const char* const timedNames[T_Count] = {"wglChoosePixelFormatARB", "wglGetPixelFormatAttribivARB",
                                         "wglCreateContextAttribsARB", "DescribePixelFormat", "ChoosePixelFormat",
                                         "SetPixelFormat", "SwapBuffers", "wglCreateContext", "wglShareLists",
                                         "joyGetPosEx", "joyGetDevCapsW", "timeBeginPeriod"};
unsigned timedCalls[T_Count];
double timedSeconds[T_Count];
unsigned lastArbCount = 0;

struct TimedScope
{
    explicit TimedScope(int i) : index(i), start(qvb::now()) {}
    ~TimedScope()
    {
        timedSeconds[index] += qvb::now() - start;
        ++timedCalls[index];
    }
    int index;
    double start;
};

#define QVB_TIMED(ret, name, params, args)                                                                              \
    using name##Fn = ret(WINAPI*) params;                                                                               \
    name##Fn real_##name = nullptr;                                                                                     \
    ret WINAPI timed_##name params                                                                                      \
    {                                                                                                                   \
        TimedScope scope(T_##name);                                                                                     \
        return real_##name args;                                                                                        \
    }

QVB_TIMED(BOOL, wglGetPixelFormatAttribivARB, (HDC dc, int f, int l, UINT n, const int* a, int* v), (dc, f, l, n, a, v))
QVB_TIMED(HGLRC, wglCreateContextAttribsARB, (HDC dc, HGLRC share, const int* a), (dc, share, a))
QVB_TIMED(int, DescribePixelFormat, (HDC dc, int f, UINT n, LPPIXELFORMATDESCRIPTOR d), (dc, f, n, d))
QVB_TIMED(int, ChoosePixelFormat, (HDC dc, const PIXELFORMATDESCRIPTOR* d), (dc, d))
QVB_TIMED(BOOL, SetPixelFormat, (HDC dc, int f, const PIXELFORMATDESCRIPTOR* d), (dc, f, d))
QVB_TIMED(BOOL, SwapBuffers, (HDC dc), (dc))
QVB_TIMED(HGLRC, wglCreateContext, (HDC dc), (dc))
QVB_TIMED(BOOL, wglShareLists, (HGLRC a, HGLRC b), (a, b))
QVB_TIMED(UINT, joyGetPosEx, (UINT id, void* info), (id, info))
QVB_TIMED(UINT, joyGetDevCapsW, (UINT_PTR id, void* caps, UINT size), (id, caps, size))
QVB_TIMED(UINT, timeBeginPeriod, (UINT period), (period))
#undef QVB_TIMED

using ChooseArbFn = BOOL(WINAPI*)(HDC, const int*, const FLOAT*, UINT, int*, UINT*);
ChooseArbFn real_wglChoosePixelFormatARB = nullptr;
BOOL WINAPI timed_wglChoosePixelFormatARB(HDC dc, const int* ia, const FLOAT* fa, UINT max, int* formats, UINT* count)
{
    TimedScope scope(T_wglChoosePixelFormatARB);
    const BOOL r = real_wglChoosePixelFormatARB(dc, ia, fa, max, formats, count);
    lastArbCount = (r && count) ? *count : 0;
    return r;
}

bool usable(PROC p)
{
    const auto v = reinterpret_cast<std::intptr_t>(p);
    return p && v != 1 && v != 2 && v != 3 && v != -1;
}

PROC WINAPI spyWglGetProcAddress(LPCSTR name)
{
    ++getProcAddressCount;
    PROC real = realWglGetProcAddress(name);
    if (!usable(real) || !name)
        return real;
    if (std::strcmp(name, "wglChoosePixelFormatARB") == 0)
    {
        real_wglChoosePixelFormatARB = fnCast<ChooseArbFn>(real);
        return fnCast<PROC>(&timed_wglChoosePixelFormatARB);
    }
    if (std::strcmp(name, "wglGetPixelFormatAttribivARB") == 0)
    {
        real_wglGetPixelFormatAttribivARB = fnCast<wglGetPixelFormatAttribivARBFn>(real);
        return fnCast<PROC>(&timed_wglGetPixelFormatAttribivARB);
    }
    if (std::strcmp(name, "wglCreateContextAttribsARB") == 0)
    {
        real_wglCreateContextAttribsARB = fnCast<wglCreateContextAttribsARBFn>(real);
        return fnCast<PROC>(&timed_wglCreateContextAttribsARB);
    }
    for (Entry& e : extensions)
        if (std::strcmp(e.name, name) == 0)
        {
            e.real = reinterpret_cast<void*>(real);
            apply(e);
            return fnCast<PROC>(e.thunk);
        }
    return real;
}
} // namespace

extern "C" {
void* __imp_wglGetProcAddress = nullptr;
void* __imp_DescribePixelFormat = nullptr;
void* __imp_ChoosePixelFormat = nullptr;
void* __imp_SetPixelFormat = nullptr;
void* __imp_SwapBuffers = nullptr;
void* __imp_wglCreateContext = nullptr;
void* __imp_wglShareLists = nullptr;
void* __imp_joyGetPosEx = nullptr;
void* __imp_joyGetDevCapsW = nullptr;
void* __imp_timeBeginPeriod = nullptr;
}

// Runs before any C++ static object of the program or the library is built.
__attribute__((constructor(101))) static void qvbSpyInit()
{
    HMODULE gl = LoadLibraryA("opengl32.dll");
    HMODULE gdi = LoadLibraryA("gdi32.dll");
    for (Entry& e : imports)
    {
        e.real = gl ? reinterpret_cast<void*>(GetProcAddress(gl, e.name)) : nullptr;
        apply(e);
    }
    for (Entry& e : extensions)
        apply(e);
    realWglGetProcAddress = gl ? fnCast<GetProcFn>(GetProcAddress(gl, "wglGetProcAddress")) : nullptr;
    __imp_wglGetProcAddress = reinterpret_cast<void*>(&spyWglGetProcAddress);
    HMODULE winmm = LoadLibraryA("winmm.dll");
#define QVB_RESOLVE(module, name)                                                                                       \
    real_##name = reinterpret_cast<name##Fn>(reinterpret_cast<void*>(GetProcAddress(module, #name)));                  \
    __imp_##name = reinterpret_cast<void*>(&timed_##name);
    QVB_RESOLVE(gdi, DescribePixelFormat)
    QVB_RESOLVE(gdi, ChoosePixelFormat)
    QVB_RESOLVE(gdi, SetPixelFormat)
    QVB_RESOLVE(gdi, SwapBuffers)
    QVB_RESOLVE(gl, wglCreateContext)
    QVB_RESOLVE(gl, wglShareLists)
    QVB_RESOLVE(winmm, joyGetPosEx)
    QVB_RESOLVE(winmm, joyGetDevCapsW)
    QVB_RESOLVE(winmm, timeBeginPeriod)
#undef QVB_RESOLVE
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
    std::uint64_t n = getProcAddressCount;
    for (Entry& e : imports)
        if (!isGl(e.name))
            n += *e.count;
    for (Entry& e : extensions)
        if (!isGl(e.name))
            n += *e.count;
    return n;
}

std::vector<Timing> timings()
{
    std::vector<Timing> out;
    for (int i = 0; i < T_Count; ++i)
        if (timedCalls[i])
            out.push_back(Timing{timedNames[i], timedCalls[i], timedSeconds[i]});
    return out;
}

void resetTimings()
{
    for (int i = 0; i < T_Count; ++i)
    {
        timedCalls[i] = 0;
        timedSeconds[i] = 0;
    }
}

unsigned lastChoosePixelFormatArbCount()
{
    return lastArbCount;
}
} // namespace spy
} // namespace qvb
