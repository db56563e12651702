#include "OutputStreams.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace outputstreams
{
namespace
{
/** std::cout's buffer: every write goes on into the C library's stdout, as std::cout's own buffer
    does, and the reason of the first that fails is kept (a buffered write fails long before the
    end, when errno no longer tells why).
*/
class CheckedOutput : public std::streambuf
{
public:
    int firstError = 0;
    bool failed = false;

protected:
    int_type overflow (int_type c) override
    {
        if (traits_type::eq_int_type (c, traits_type::eof()))
            return traits_type::not_eof (c);
        const auto byte = traits_type::to_char_type (c);
        return xsputn (&byte, 1) == 1 ? c : traits_type::eof();
    }

    std::streamsize xsputn (const char* bytes, std::streamsize count) override
    {
        errno = 0;
        const auto written = std::fwrite (bytes, 1, (std::size_t)count, stdout);
        if (written < (std::size_t)count)
            fail();
        return (std::streamsize)written;
    }

    int sync() override
    {
        errno = 0;
        if (std::fflush (stdout) != 0)
            fail();
        return failed ? -1 : 0;
    }

private:
    void fail()
    {
        if (!failed)
            firstError = errno;
        failed = true;
    }
};

/** Never destroyed: std::cout is flushed once more after every static of the program has been
    destroyed (by the standard library's own clean-up at exit), and must still find its buffer.
*/
CheckedOutput& checkedOutput()
{
    static auto* buffer = new CheckedOutput();
    return *buffer;
}

/** True once finish has found a stream that failed. */
bool reported = false;
} // namespace

void install()
{
#ifdef SIGPIPE
    std::signal (SIGPIPE, SIG_IGN);
#endif
    std::cout.rdbuf (&checkedOutput());
}

int finish (int exitCode, const juce::String& done)
{
    if (reported)
        return 1;

    // The last of the output may still wait in the buffer; writing it is the last chance to fail.
    std::cout.flush();
    auto& output = checkedOutput();
    if (output.failed || std::ferror (stdout) != 0)
    {
        reported = true;
        std::cerr << "cannot write to standard output";
        if (output.firstError != 0)
            std::cerr << ": " << std::strerror (output.firstError);
        if (done.isNotEmpty())
            std::cerr << " (" << done.toRawUTF8() << ")";
        std::cerr << "\n";
    }

    if (!std::cerr.flush() || std::fflush (stderr) != 0 || std::ferror (stderr) != 0)
        reported = true;

    return reported ? 1 : exitCode;
}
} // namespace outputstreams
