// presentAll() waits once a frame for the screen's refresh, however many
// panes it presents: every swap is made with interval 0 and then the
// compositor is flushed once, or, without a compositor, the last swap alone
// waits. The compositor's two entry points are answered here (the library
// looks them up at run time), so both kinds of desktop can be tried.
#include "RenderTestSupport.hpp"

#include "support/CaseName.hpp"

#include <cstring>
#include <map>
#include <memory>

namespace
{
using namespace qv;
using namespace qv::test;

bool compositionEnabled = true;
int flushes = 0;

HRESULT WINAPI fakeIsCompositionEnabled(BOOL* enabled)
{
    *enabled = compositionEnabled ? TRUE : FALSE;
    return S_OK;
}

HRESULT WINAPI fakeFlush()
{
    ++flushes;
    glSpy().record("DwmFlush");
    return S_OK;
}

// The swap interval each device context was given last (per window, as WGL
// keeps it); one never set waits, as the system's default does.
std::map<HDC, int> intervals;
using SwapIntervalFunction = BOOL(WINAPI*)(int interval);
SwapIntervalFunction realSwapInterval = nullptr;

BOOL WINAPI spySwapInterval(int interval)
{
    intervals[wglGetCurrentDC()] = interval;
    glSpy().record("wglSwapIntervalEXT", {double(interval)});
    return realSwapInterval(interval);
}

// An export found through the module's export table, without
// GetProcAddress, which this executable's spy below replaces.
FARPROC findExport(HMODULE module, const char* name)
{
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    {
        if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), name) != 0)
            continue;
        const DWORD address = functions[ordinals[i]];
        const bool forwarded =
            address >= directory.VirtualAddress && address < directory.VirtualAddress + directory.Size;
        return forwarded ? nullptr : reinterpret_cast<FARPROC>(base + address);
    }
    return nullptr;
}

using GetProcAddressFunction = FARPROC(WINAPI*)(HMODULE module, LPCSTR name);

GetProcAddressFunction realGetProcAddress()
{
    static const GetProcAddressFunction real = [] {
        for (const char* module : {"kernelbase.dll", "kernel32.dll"})
            if (const HMODULE handle = GetModuleHandleA(module))
                if (const FARPROC address = findExport(handle, "GetProcAddress"))
                    return reinterpret_cast<GetProcAddressFunction>(reinterpret_cast<void (*)()>(address));
        return GetProcAddressFunction(nullptr);
    }();
    return real;
}

template <typename Function>
FARPROC asProc(Function function)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}
} // namespace

QOVA_IMPORT_SPY("kernel32.dll", FARPROC, GetProcAddress, (HMODULE module, LPCSTR name))
{
    // HIWORD 0: an ordinal, not a name.
    const bool named = (reinterpret_cast<std::uintptr_t>(name) >> 16) != 0;
    if (named && std::strcmp(name, "DwmIsCompositionEnabled") == 0)
        return asProc(&fakeIsCompositionEnabled);
    if (named && std::strcmp(name, "DwmFlush") == 0)
        return asProc(&fakeFlush);
    return realGetProcAddress()(module, name);
}

QOVA_IMPORT_SPY("opengl32.dll", PROC, wglGetProcAddress, (LPCSTR name))
{
    const PROC address = real(name);
    if (address && std::strcmp(name, "wglSwapIntervalEXT") == 0)
    {
        realSwapInterval = reinterpret_cast<SwapIntervalFunction>(reinterpret_cast<void (*)()>(address));
        return asProc(&spySwapInterval);
    }
    return address;
}

QOVA_IMPORT_SPY("gdi32.dll", BOOL, SwapBuffers, (HDC deviceContext))
{
    const auto interval = intervals.find(deviceContext);
    const bool waits = interval == intervals.end() || interval->second != 0;
    glSpy().record(waits ? "SwapBuffers waiting" : "SwapBuffers");
    return real(deviceContext);
}

namespace
{
struct PresentCase
{
    const char* name;
    int panes;
    bool composition;
};

void PrintTo(const PresentCase& row, std::ostream* os)
{
    *os << row.name;
}

const PresentCase presentCases[] = {
    {"OnePaneComposed", 1, true},     {"TwoPanesComposed", 2, true},     {"FourPanesComposed", 4, true},
    {"OnePaneNotComposed", 1, false}, {"TwoPanesNotComposed", 2, false}, {"FourPanesNotComposed", 4, false},
};

class PresentAll : public ::testing::TestWithParam<PresentCase>
{
};

TEST_P(PresentAll, WaitsOnceAFrameWhateverTheNumberOfPanes)
{
    const PresentCase& row = GetParam();
    compositionEnabled = row.composition;
    HostWindow host;
    std::vector<std::unique_ptr<RenderWindow>> panes;
    for (int i = 0; i < row.panes; ++i)
    {
        panes.push_back(std::make_unique<RenderWindow>(host.addPane(i * 50, 0, 40, 30)));
        // Vertical synchronisation asked for, as a program that wants it would.
        panes.back()->setVerticalSyncEnabled(true);
    }
    RenderWindow* first = panes[0].get();
    RenderWindow* second = row.panes > 1 ? panes[1].get() : nullptr;
    RenderWindow* third = row.panes > 2 ? panes[2].get() : nullptr;
    RenderWindow* fourth = row.panes > 3 ? panes[3].get() : nullptr;

    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        for (auto& pane : panes)
            pane->clear(Color(0, 0, 200, 255));
        glSpy().reset();
        flushes = 0;
        presentAll({first, second, third, fourth});

        const std::vector<std::string> calls = glSpy().names();
        // The waits, in order (the clears that waited for their panes run
        // in between).
        std::vector<std::string> presentation;
        for (const std::string& call : calls)
            if (call.rfind("SwapBuffers", 0) == 0 || call == "DwmFlush")
                presentation.push_back(call);
        std::vector<std::string> expected(static_cast<std::size_t>(row.panes), "SwapBuffers");
        if (row.composition)
            expected.push_back("DwmFlush");
        else
            expected.back() = "SwapBuffers waiting";
        EXPECT_EQ(presentation, expected);
        // Intervals change in the first frame only.
        if (frame > 0)
        {
            EXPECT_EQ(glSpy().count("wglSwapIntervalEXT"), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PresentAll, ::testing::ValuesIn(presentCases), CaseName());
} // namespace
