// Holds a file open without sharing, as a host holds the plug-in module it has loaded, so that the
// setup's handling of a module in use can be tested:
//   brevalon-lock-file.exe FILE READY STOP
// Opens FILE with share mode 0, then creates READY (the test waits for it) and keeps FILE open
// until STOP exists. Exit status 0 after a release, 2 when FILE could not be opened, 3 when READY
// could not be written, 4 when STOP did not appear within ten minutes (the file is let go then too,
// so a test that died does not leave a lock behind).
#include <windows.h>

#include <cstdio>

namespace
{
bool exists (const wchar_t* path) { return GetFileAttributesW (path) != INVALID_FILE_ATTRIBUTES; }
} // namespace

int wmain (int argc, wchar_t** argv)
{
    if (argc != 4)
    {
        std::fputs ("usage: brevalon-lock-file FILE READY STOP\n", stderr);
        return 1;
    }

    const auto locked = CreateFileW (argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (locked == INVALID_HANDLE_VALUE)
    {
        std::fprintf (stderr, "cannot open the file to lock (error %lu)\n", GetLastError());
        return 2;
    }

    const auto ready = CreateFileW (argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE)
    {
        CloseHandle (locked);
        return 3;
    }
    CloseHandle (ready);

    // Polled every 50 ms: 12,000 polls are ten minutes.
    int status = 4;
    for (int poll = 0; poll < 12000; ++poll)
    {
        if (exists (argv[3]))
        {
            status = 0;
            break;
        }
        Sleep (50);
    }

    CloseHandle (locked);
    return status;
}
