#pragma once

// Spies on the functions a test executable imports from system DLLs.
//
// A test executable that defines its own __imp_Name pointer gets it in place
// of the import library's, so every call of Name made in that executable, by
// the library and the test alike, goes through that pointer. QOVA_IMPORT_SPY
// defines such a pointer together with the spy it points at. The definition
// belongs in one of the executable's own sources: inside a static library
// nothing would pull it into the link.

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace qv
{
namespace test
{
// The export name of module, loading the module when the process has not.
// Null when there is no such export.
FARPROC exportAddress(const char* module, const char* name);

// The export name of module as a function of type Function.
template <typename Function>
Function realExport(const char* module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(exportAddress(module, name)));
}

// An export called through the module itself, looked up on the first call.
// Constant-initialised, so that a spy called before main already has it.
template <typename Function>
class RealExport;

template <typename Result, typename... Args>
class RealExport<Result (*)(Args...)>
{
public:
    using Function = Result (*)(Args...);

    constexpr RealExport(const char* module, const char* name) : m_module(module), m_name(name) {}

    Result operator()(Args... args) const { return function()(args...); }

    Function function() const
    {
        Function found = m_function.load(std::memory_order_acquire);
        if (!found)
        {
            found = realExport<Function>(m_module, m_name);
            m_function.store(found, std::memory_order_release);
        }
        return found;
    }

private:
    const char* m_module;
    const char* m_name;
    mutable std::atomic<Function> m_function{nullptr};
};

// One call a spy saw, with its arguments as numbers.
struct SpiedCall
{
    std::string name;
    std::vector<double> args;
};

// The calls that spies recorded, in order. Spies may record from any thread.
class CallLog
{
public:
    void record(std::string name, std::vector<double> args = {});
    void clear();

    std::vector<SpiedCall> calls() const;
    std::vector<std::string> names() const;
    // The calls named name, in order.
    std::vector<SpiedCall> named(const std::string& name) const;
    int count(const std::string& name) const;
    // The calls named name whose first arguments are leading.
    int count(const std::string& name, const std::vector<double>& leading) const;

private:
    mutable std::mutex m_mutex;
    std::vector<SpiedCall> m_calls;
};

// The log that the spies of a test executable share.
CallLog& callLog();
} // namespace test
} // namespace qv

// Defines the spy of module's export name, whose signature is result and
// params, and the import pointer __imp_name that leads this executable's calls
// to it. The spy's body follows the macro; in it, real(...) calls the export
// itself:
//
//     QOVA_IMPORT_SPY("user32.dll", BOOL, DestroyWindow, (HWND window))
//     {
//         destroyed.push_back(window);
//         return real(window);
//     }
#define QOVA_IMPORT_SPY(module, result, name, params)                                                                  \
    namespace                                                                                                          \
    {                                                                                                                  \
    struct name##Spy                                                                                                   \
    {                                                                                                                  \
        using Function = result(WINAPI*) params;                                                                       \
        static result WINAPI call params;                                                                              \
        static inline const ::qv::test::RealExport<Function> real{module, #name};                                      \
    };                                                                                                                 \
    }                                                                                                                  \
    extern "C" {                                                                                                       \
    name##Spy::Function __imp_##name = &name##Spy::call;                                                               \
    }                                                                                                                  \
    result WINAPI name##Spy::call params
