// Writes one line to the error stream and ends the process at once, the way a
// crash or a kill would, with no exit-time flushing: what the line reached
// before that is all there is. The exit code tells that the line was written.
#include <qova/system/Err.hpp>

#include <windows.h>

int main()
{
    qv::err() << "the last line before the end" << std::endl;
    TerminateProcess(GetCurrentProcess(), 7);
    return 1;
}
