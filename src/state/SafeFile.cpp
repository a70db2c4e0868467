/*
 * Implements guarded reads and replacing writes behind one interface, with POSIX calls where
 * available and JUCE's file streams on Windows. A read refuses anything but a regular file before
 * opening it and caps how much it reads. A replace writes a uniquely named hidden file in the
 * target's folder, checks its size and reads its bytes back through read, and only then moves it
 * over the target. Every failure comes back as a juce::Result whose text comes from describeError
 * or a fixed sentence, and a failed call leaves the caller's block or the target file as it was.
 */
#include "state/SafeFile.h"

#include <cerrno>
#include <cstring>

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// Names the cap for error messages, rounded down to whole units: 1 MiB and above in MiB, below
// that in KiB, so 1048576 gives "1 MiB" and 524288 gives "512 KiB".
juce::String sizeCapText (size_t maxBytes)
{
    return maxBytes >= (size_t { 1 } << 20) ? juce::String (static_cast<juce::int64> (maxBytes >> 20)) + " MiB"
                                            : juce::String (static_cast<juce::int64> (maxBytes >> 10)) + " KiB";
}

// A fresh UUID for each call keeps two writes from sharing a temporary name, and the target's own
// folder keeps the final rename within one file system.
juce::File temporaryBeside (const juce::File& target)
{
    // Hidden and without the preset extension, so a write cut short is never listed.
    return target.getParentDirectory().getChildFile (".write-" + juce::Uuid().toDashedString() + ".partial");
}

const char* const incompleteWrite = "not every byte reached the disk, which may be full";

// Checks a finished write by reading the file back through SafeFile::read with the expected length
// as the cap, so a longer file fails the read and a shorter one fails the size check; memcmp is
// skipped when there are no bytes to compare.
bool sameBytes (const juce::File& file, const void* data, size_t numBytes)
{
    juce::MemoryBlock readBack;
    return SafeFile::read (file, numBytes, readBack).wasOk() && readBack.getSize() == numBytes
           && (numBytes == 0 || std::memcmp (readBack.getData(), data, numBytes) == 0);
}
} // namespace

// Maps the common errno values to a sentence for the user; any other number falls back to the
// system's own text from strerror, in quotes.
juce::String SafeFile::describeError (int errorNumber)
{
    switch (errorNumber)
    {
        case ENOSPC:
        case EFBIG:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return "there is no room left on the disk";
        case EACCES:
        case EPERM:
            return "permission was denied";
        case EROFS:
            return "the disk is read-only";
        case ENAMETOOLONG:
            return "the name is too long for a file name";
        case EISDIR:
        case ENOTEMPTY:
        case EEXIST:
            return "a folder or file of that name is in the way";
        case ENOENT:
            return "the file no longer exists";
        case ENOTDIR:
            return "a file is in the way of the folder";
        case EIO:
            return "the disk reported an error";
        default:
            return "the system reported \"" + juce::String (std::strerror (errorNumber)) + "\"";
    }
}

#if ! JUCE_WINDOWS

bool SafeFile::isRegularFile (const juce::File& file)
{
    struct stat info
    {
    };
    // stat follows symbolic links, so a link to a regular file counts as one; a default juce::File
    // is refused before its empty path reaches stat.
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::Result SafeFile::read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& contents)
{
    const auto* path = file.getFullPathName().toRawUTF8();
    struct stat info
    {
    };

    // Looked at before it is opened, since opening some devices already does something.
    if (file == juce::File() || ::stat (path, &info) != 0)
        return juce::Result::fail (describeError (file == juce::File() ? ENOENT : errno));

    if (! S_ISREG (info.st_mode))
        return juce::Result::fail ("it is not a regular file");

    // Non-blocking, and checked again once open, in case something else took its place.
    const auto fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return juce::Result::fail (describeError (errno));

    // Errors after a successful open are kept in result instead of being returned at once, so the
    // descriptor is closed on every path.
    juce::Result result = juce::Result::ok();
    juce::MemoryBlock data;

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        result = juce::Result::fail ("it is not a regular file");
    else if (info.st_size < 0 || static_cast<juce::uint64> (info.st_size) > maxBytes)
        result = juce::Result::fail ("the file is larger than " + sizeCapText (maxBytes));
    else
    {
        // One byte more than allowed, to notice a file that grew since.
        data.setSize (static_cast<size_t> (info.st_size) + 1);
        size_t total = 0;

        for (;;)
        {
            const auto got = ::read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);

            // A read interrupted by a signal is retried; any other error ends the loop with its
            // reason.
            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
            {
                result = juce::Result::fail (describeError (errno));
                break;
            }

            // A read of zero bytes is the end of the file.
            if (got == 0)
                break;

            total += static_cast<size_t> (got);

            if (total > maxBytes)
            {
                result = juce::Result::fail ("the file is larger than " + sizeCapText (maxBytes));
                break;
            }

            // The buffer doubles but never grows past maxBytes + 1, so a file that is still
            // growing is read to its end while it stays under the cap. With maxBytes 1024 and 100
            // bytes at fstat time, the buffer starts at 101 and goes to 202, 404, 808 and then
            // 1025, and a 1025th byte trips the size check above.
            if (total == data.getSize())
                data.setSize (juce::jmin (data.getSize() * 2, maxBytes + 1));
        }

        // Trims the spare byte and any unused growth, so the block holds exactly what was read.
        data.setSize (total);
    }

    ::close (fd);

    // contents is replaced only on success; after any failure it keeps what the caller passed in.
    if (result.wasOk())
        contents = std::move (data);

    return result;
}

juce::Result SafeFile::replace (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File())
        return juce::Result::fail ("the file has no place");

    const auto temp = temporaryBeside (target);
    const auto* tempPath = temp.getFullPathName().toRawUTF8();
    // O_EXCL refuses a name that already exists instead of writing through it; the mode is still
    // narrowed by the process umask.
    const auto fd = ::open (tempPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);

    if (fd < 0)
        return juce::Result::fail (describeError (errno));

    int error = 0;

    for (size_t written = 0; written < numBytes && error == 0;)
    {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // return of zero counts as a full disk, so the loop cannot spin, and EINTR is retried.
        const auto put = ::write (fd, static_cast<const char*> (data) + written, numBytes - written);

        if (put > 0)
            written += static_cast<size_t> (put);
        else if (put == 0)
            error = ENOSPC;
        else if (errno != EINTR)
            error = errno;
    }

    // fsync before close, so bytes that only reached a cache are reported here; an error from
    // close is kept too, unless an earlier one is already recorded.
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;

    if (::close (fd) != 0 && error == 0)
        error = errno;

    struct stat info
    {
    };
    juce::Result result = juce::Result::ok();

    // The checks run in order: a recorded errno, then the size from stat, then a byte-for-byte
    // read-back, and only then the rename, which replaces the target in one step.
    if (error != 0)
        result = juce::Result::fail (describeError (error));
    else if (::stat (tempPath, &info) != 0 || static_cast<juce::uint64> (info.st_size) != numBytes || ! sameBytes (temp, data, numBytes))
        result = juce::Result::fail (incompleteWrite);
    else if (::rename (tempPath, target.getFullPathName().toRawUTF8()) != 0)
        result = juce::Result::fail (describeError (errno));

    // Any failure removes the temporary file, so nothing half-written stays in the folder and the
    // target is untouched.
    if (result.failed())
    {
        ::unlink (tempPath);
        return result;
    }

    // The new name itself reaches the disk too.
    const auto folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    // Opening or syncing the folder may fail; the file is already in place by then, so the result
    // stays ok either way.
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return result;
}

#else

// existsAsFile is true only for an existing item that is not a folder.
bool SafeFile::isRegularFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}

juce::Result SafeFile::read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& contents)
{
    // Both checks run before the stream is opened, so a missing file or a folder is reported
    // without opening it.
    if (! isRegularFile (file))
        return juce::Result::fail (file.exists() ? "it is not a regular file" : "the file no longer exists");

    if (file.getSize() > static_cast<juce::int64> (maxBytes))
        return juce::Result::fail ("the file is larger than " + sizeCapText (maxBytes));

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return juce::Result::fail (in.getStatus().getErrorMessage());

    juce::MemoryBlock data;

    // Asks for one byte more than the cap, so a file that grew past maxBytes after the size check
    // is refused instead of being cut short.
    if (in.readIntoMemoryBlock (data, static_cast<juce::ssize_t> (maxBytes) + 1) > maxBytes)
        return juce::Result::fail ("the file is larger than " + sizeCapText (maxBytes));

    contents = std::move (data);
    return juce::Result::ok();
}

juce::Result SafeFile::replace (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File())
        return juce::Result::fail ("the file has no place");

    const auto temp = temporaryBeside (target);
    juce::Result result = juce::Result::ok();

    {
        // The stream has its own scope, so the file is closed before its size is checked, before
        // it is read back and before it is moved.
        juce::FileOutputStream out (temp);

        if (! out.openedOk())
            return juce::Result::fail (out.getStatus().getErrorMessage());

        if (! out.write (data, numBytes))
            result = juce::Result::fail (incompleteWrite);

        // Flushes before the status is read, so an error while writing out buffered bytes is
        // reported.
        out.flush();

        if (result.wasOk() && out.getStatus().failed())
            result = out.getStatus();
    }

    if (result.wasOk() && (temp.getSize() != static_cast<juce::int64> (numBytes) || ! sameBytes (temp, data, numBytes)))
        result = juce::Result::fail (incompleteWrite);

    // replaceFileIn is used when the target already exists, and moveFileTo when it does not.
    if (result.wasOk() && ! (target.exists() ? temp.replaceFileIn (target) : temp.moveFileTo (target)))
        result = juce::Result::fail ("the file could not be replaced");

    // On failure the temporary file is deleted and the target is left as it was.
    if (result.failed())
        temp.deleteFile();

    return result;
}

#endif
