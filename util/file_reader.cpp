// The line reader: one lock per line, text-mode carriage returns dropped.
#include "util/file_reader.h"

#include <cstddef>

#include "platform/text_mode_internal.h"

// Reads lines through a stream opened in binary mode whatever the caller asked for; text mode only
// adds a carriage-return step after each line. The constructor creates the stream and the mutex
// before it looks at its arguments, and ReadLine tests IsOpened only once it holds that mutex. A
// failure, an exception included, leaves a reader whose ReadLine returns false.
vKFileReader::vKFileReader(const char* path, bool binary, int bufferSize)
    : m_bufferSize(bufferSize), m_binary(binary) {
    try {
        m_stream = std::make_unique<std::ifstream>();
        m_mutex = std::make_unique<std::recursive_mutex>();
        if (bufferSize < 0 || path == nullptr) {
            m_stream->setstate(std::ios_base::failbit);
            return;
        }
        m_buffer = std::make_unique<char[]>(static_cast<size_t>(bufferSize));
        m_stream->open(path, std::ios_base::in | std::ios_base::binary);
        if (m_stream->is_open()) {
            m_stream->clear();
        } else {
            m_stream->setstate(std::ios_base::failbit);
        }
    } catch (...) {
        if (m_stream != nullptr && m_stream->is_open()) {
            m_stream->close();
        }
    }
}

// Only the size and the mode are copied; stream and mutex stay null.
vKFileReader::vKFileReader(const vKFileReader& other)
    : m_bufferSize(other.m_bufferSize), m_binary(other.m_binary) {}

vKFileReader& vKFileReader::operator=(const vKFileReader&) {
    return *this;
}

vKFileReader::~vKFileReader() {
    m_buffer.reset();
    if (m_stream != nullptr) {
        try {
            m_stream->close();
        } catch (...) {
        }
    }
    m_stream.reset();
    m_mutex.reset();
}

bool vKFileReader::ReadLine(std::string& line) {
    // A copy has no mutex, and neither has a reader whose construction threw early, so this test
    // must come before the lock dereferences it.
    if (m_mutex == nullptr) {
        line.clear();
        return false;
    }
    try {
        const std::lock_guard<std::recursive_mutex> lock(*m_mutex);
        line.clear();
        if (!IsOpened()) {
            return false;
        }
        // A failed stream stays failed: after a read error (which sets badbit without reaching
        // the end) the reader reports no more lines instead of empty ones forever.
        if (!std::getline(*m_stream, line)) {
            line.clear();
            return false;
        }
        if (!m_binary) {
            // getline sets eofbit when the file ends before a line feed is found, so the second
            // argument says whether one followed: "a\r\n" passes true, a final "a\r" passes false.
            vk::platform::DropTextModeCarriageReturn(line, !m_stream->eof());
        }
        return true;
    } catch (...) {
        line.clear();
        return false;
    }
}

bool vKFileReader::IsOpened() const {
    return m_stream != nullptr && m_stream->is_open();
}
