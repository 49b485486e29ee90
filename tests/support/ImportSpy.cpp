/*
 * Resolves the real DLL exports that spies forward to, and keeps the shared log of what the spies
 * saw. Each access to the log locks its mutex, and readers get copies, so a test can inspect calls
 * while other threads still record.
 */
#include "ImportSpy.hpp"

#include <algorithm>

namespace qv
{
namespace test
{
FARPROC exportAddress(const char* module, const char* name)
{
    HMODULE handle = GetModuleHandleA(module);
    if (!handle)
        handle = LoadLibraryA(module);
    return handle ? GetProcAddress(handle, name) : nullptr;
}

void CallLog::record(std::string name, std::vector<double> args)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back({std::move(name), std::move(args)});
}

void CallLog::clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

std::vector<SpiedCall> CallLog::calls() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<std::string> CallLog::names() const
{
    std::vector<std::string> result;
    // calls() returns a copy, so the lock is already released while this loop runs.
    for (const SpiedCall& call : calls())
        result.push_back(call.name);
    return result;
}

std::vector<SpiedCall> CallLog::named(const std::string& name) const
{
    std::vector<SpiedCall> result;
    for (const SpiedCall& call : calls())
        if (call.name == name)
            result.push_back(call);
    return result;
}

int CallLog::count(const std::string& name) const
{
    // Takes no lock here: the other overload locks the same mutex, which is not recursive. Empty
    // leading arguments match every call of that name.
    return count(name, {});
}

int CallLog::count(const std::string& name, const std::vector<double>& leading) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(), [&](const SpiedCall& call) {
        // The size check comes first, since std::equal would otherwise read past shorter
        // arguments. Leading {1, 2} matches {1, 2, 3} but not {1}.
        return call.name == name && call.args.size() >= leading.size() &&
               std::equal(leading.begin(), leading.end(), call.args.begin());
    }));
}

CallLog& callLog()
{
    // Never destroyed: the library may still make spied calls while the
    // process's statics are torn down.
    static CallLog* const log = new CallLog;
    return *log;
}
} // namespace test
} // namespace qv
