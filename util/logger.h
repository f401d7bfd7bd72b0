/* vKLogger: a text log file written line by line, each line optionally after a local time stamp
 * "YYYY-MM-DD hh:mm:ss : " and optionally followed by a line break, flushed at once.
 *
 * Line breaks are stored as carriage return and line feed. Wide text is stored as UTF-16
 * little-endian code units with the break 0D 00 0A 00, inside the same byte stream. Writes from
 * several threads are serialised by the logger's recursive mutex; Open, Close and destruction
 * take no lock and must not run while another thread writes. */
#ifndef VK_UTIL_LOGGER_H
#define VK_UTIL_LOGGER_H

#include <fstream>
#include <memory>
#include <mutex>

#include "platform/export.h"

class VK_API vKLogger {
public:
    // A logger that is not open.
    vKLogger();
    // Opens as Open(name, append, nameIsPath) does; test IsOpened() for the outcome.
    vKLogger(const char* name, bool append, bool nameIsPath);
    // A copy never shares the file: it starts closed.
    vKLogger(const vKLogger& other);
    // Leaves this logger as it is (its own file stays open, other's is not shared).
    vKLogger& operator=(const vKLogger& other);
    // Closes the file.
    virtual ~vKLogger();

    // Opens the log file: name itself when nameIsPath is true; otherwise name + ".log", or the
    // local time "YYYY-MM-DD hh-mm-ss.log" when name is null, in the directory of the library's
    // file. Appends when append is true, else truncates. True when a file is attached (at once
    // when one already is); false when none could be opened (up to ten tries for names beside
    // the library, each with the stamp of its own second).
    bool Open(const char* name, bool append, bool nameIsPath);

    // Writes [stamp " : "] text [line break] and flushes; a null text writes "\"null\" string".
    // False when the logger is not open or the bytes could not be written.
    bool WriteLine(const char* text, bool stamp, bool newline);
    // As above with text written as UTF-16 little-endian units; the stamp stays narrow.
    bool WriteLine(const wchar_t* text, bool stamp, bool newline);

    // Closes the file. True also when nothing was open; false when closing threw, in which case
    // the logger keeps its stream.
    bool Close();

    // True when a file is attached.
    bool IsOpened() const;

private:
    std::unique_ptr<std::ofstream> m_stream;
    std::unique_ptr<std::recursive_mutex> m_mutex;
};

#endif
