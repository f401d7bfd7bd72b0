/* vKFileReader: reads a file line by line. ReadLine runs under the reader's recursive mutex,
 * so several threads can take whole lines from one reader. */
#ifndef VK_UTIL_FILE_READER_H
#define VK_UTIL_FILE_READER_H

#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "platform/export.h"

class VK_API vKFileReader {
public:
    // Opens path for reading. In text mode a carriage return before a line feed is dropped; in
    // binary mode every byte stays. bufferSize is the size of the reader's own buffer; a
    // negative size, like a path that cannot be opened, gives a reader that is not open.
    vKFileReader(const char* path, bool binary, int bufferSize);
    // A copy never shares the file: it is not open.
    vKFileReader(const vKFileReader& other);
    // Leaves this reader as it is.
    vKFileReader& operator=(const vKFileReader& other);
    virtual ~vKFileReader();

    // Reads the next line into line, without its line feed. False, with line empty, when the
    // reader is not open, at the end of the file, or once the file could not be read.
    bool ReadLine(std::string& line);

    // True when a file is attached.
    bool IsOpened() const;

private:
    std::unique_ptr<char[]> m_buffer;
    int m_bufferSize;
    std::unique_ptr<std::ifstream> m_stream;
    std::unique_ptr<std::recursive_mutex> m_mutex;
    bool m_binary;
};

#endif
