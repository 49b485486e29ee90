/*
 * Checks when text given to the error stream really leaves the process. The fixture points
 * descriptor 2 at a file, so a test can write through its own DefaultErrStreamBuf and compare what
 * has arrived with what is still held back. The remaining tests use err() itself: one in a child
 * process that ends abruptly, one from several threads at once.
 */
#include <qova/system/Err.hpp>

#include "system/DefaultErrStreamBuf.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <io.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Sends the C runtime's stderr into a file for the test's duration, so that
// what the stream buffer hands to fwrite can be read back.
class StderrToFile : public testing::Test
{
protected:
    void SetUp() override
    {
        m_path = std::string("qova-err-") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        // Flushed before the switch, so that earlier output still goes to the real stderr and not
        // into the file.
        std::fflush(stderr);
        m_savedFd = ::_dup(2);
        // Binary mode keeps '\n' as one byte, so the tests can compare the file's text exactly.
        const int fd = ::_open(m_path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::_dup2(fd, 2), 0);
        ::_close(fd);
    }

    void TearDown() override
    {
        // Leftover text goes to the file before descriptor 2 is restored. The restore also closes
        // the last descriptor on the file, which must happen before Windows lets it be removed.
        std::fflush(stderr);
        ::_dup2(m_savedFd, 2);
        ::_close(m_savedFd);
        std::remove(m_path.c_str());
    }

    std::string written() const
    {
        // Empties the C runtime's own buffer first. Text still absent from the file is then held
        // by the stream buffer under test.
        std::fflush(stderr);
        std::ifstream file(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
    int m_savedFd = -1;
};

TEST_F(StderrToFile, LineUpTo64CharactersArrivesOnlyAtTheFlush)
{
    qv::priv::DefaultErrStreamBuf buffer;
    std::ostream stream(&buffer);
    // 63 characters and the newline make exactly 64, the longest line that is still held back
    // whole.
    const std::string line(63, 'a');

    stream << line;
    EXPECT_EQ(written(), "");
    stream << std::endl;
    EXPECT_EQ(written(), line + "\n");
}

TEST_F(StderrToFile, LongLineArrivesIn64CharacterPiecesUnchanged)
{
    qv::priv::DefaultErrStreamBuf buffer;
    std::ostream stream(&buffer);
    std::string line;
    // Cycles through the 90 characters from '!' to 'z'. As 90 is no multiple of 64, a repeated or
    // swapped piece would change the text.
    for (int i = 0; i < 149; ++i)
        line.push_back(static_cast<char>('!' + i % 90));

    stream << line;
    // Two full pieces went out; the remaining 21 characters are pending.
    EXPECT_EQ(written(), line.substr(0, 128));
    stream << std::endl;
    EXPECT_EQ(written(), line + "\n");
}

TEST_F(StderrToFile, PendingTextIsWrittenByFlushOrDestruction)
{
    {
        qv::priv::DefaultErrStreamBuf buffer;
        std::ostream stream(&buffer);
        stream << "pending";
        EXPECT_EQ(written(), "");
        stream.flush();
        EXPECT_EQ(written(), "pending");
        // Never flushed: at the end of the scope the stream goes first, without flushing, and then
        // the buffer's destructor has to write this.
        stream << " at exit";
    }
    EXPECT_EQ(written(), "pending at exit");
}

TEST_F(StderrToFile, EmptyFlushAndEndOfFileWriteNothing)
{
    qv::priv::DefaultErrStreamBuf buffer;
    std::ostream stream(&buffer);
    stream.flush();
    EXPECT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(written(), "");
    // flush() sets badbit when the buffer's sync reports -1, so a good stream shows that an empty
    // sync counts as success.
    EXPECT_TRUE(stream.good());
}

// Derives from the buffer to reach overflow(), which std::streambuf declares protected.
class OverflowProbe : public qv::priv::DefaultErrStreamBuf
{
public:
    int_type callOverflow(int_type c) { return overflow(c); }
};

TEST_F(StderrToFile, OverflowWithEndOfFileFlushesAndReturnsZero)
{
    OverflowProbe buffer;
    buffer.sputn("abc", 3);
    // End of file carries no character to store, so only the pending "abc" may come out. The
    // result 0 differs from eof (-1) and so means success.
    EXPECT_EQ(buffer.callOverflow(std::char_traits<char>::eof()), 0);
    EXPECT_EQ(written(), "abc");
}

// The path of a program built beside the running test program.
std::string besideThisProgram(const char* fileName)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    // Keeps the separator: "C:\t\a.exe" becomes "C:\t\". Without any separator, npos + 1 wraps to
    // 0 and the bare file name remains.
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + fileName;
}

// Runs the child with its standard error sent into a file; the file's text,
// or nothing when the child did not end with its own exit code.
std::string stderrOfChildEndedAtOnce()
{
    const std::string output = "qova-err-child-output.txt";
    // The child can use the file as its stderr only if the handle is inheritable and
    // CreateProcessA is told to inherit handles (its fifth argument, TRUE).
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE file = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = file;
    PROCESS_INFORMATION process{};
    // The quotes keep a path with spaces together as the program's name.
    std::string commandLine = "\"" + besideThisProgram("qova-err-line-child.exe") + "\"";
    const BOOL started =
        CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // The child holds its own inherited handle, so this copy is no longer needed, whether or not
    // the start succeeded.
    CloseHandle(file);
    EXPECT_TRUE(started) << "the child program could not be started";
    if (!started)
        return {};

    DWORD exitCode = 0;
    const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(process.hProcess, 1);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_TRUE(ended) << "the child did not end";
    // 7 is the code the child passes to TerminateProcess after its line; its main would return 1.
    EXPECT_EQ(exitCode, 7u) << "the child did not end right after its line";

    std::ifstream read(output, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
    // Closed first, because Windows does not remove a file that this stream still holds open.
    read.close();
    std::remove(output.c_str());
    return text;
}

TEST(ErrStream, ACompletedLineSurvivesTheProcessEndingRightAfterIt)
{
    std::string text = stderrOfChildEndedAtOnce();
    // The C runtime's text mode may write the end of line as "\r\n".
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_EQ(text, "the last line before the end\n");
}

TEST(ErrStream, IsOneStreamBuiltSafelyOnFirstUse)
{
    std::vector<std::ostream*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so the vector needs no lock. If nothing used err()
    // earlier in the process, these calls race to build it.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &qv::err(); });
    for (std::thread& thread : threads)
        thread.join();
    for (std::ostream* stream : seen)
        EXPECT_EQ(stream, &qv::err());
    EXPECT_TRUE(qv::err().good());
}
} // namespace
