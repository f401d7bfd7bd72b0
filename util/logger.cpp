// The log file: opening beside the library, stamped lines, narrow and UTF-16 text.
#include "util/logger.h"

#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>

#include "platform/module_internal.h"
#include "platform/text_encoding_internal.h"
#include "platform/text_mode_internal.h"
#include "util/string_converter.h"

namespace {

// Keeps a log file open and writes each line as finished bytes in one call. Open creates the
// stream and the mutex and tries its candidate paths. Both WriteLine overloads build their body
// before locking, one as text-mode bytes and one as UTF-16, then hand it to WriteLocked, which
// adds the stamp, writes and flushes. The mutex exists whenever the stream is open, so testing
// IsOpened is enough before dereferencing both.
constexpr const char* kFileStampFormat = "%4.4d-%2.2d-%2.2d %2.2d-%2.2d-%2.2d";
constexpr const char* kLogExtension = ".log";
constexpr const char* kStampSeparator = " : ";
constexpr const char* kNullText = "\"null\" string";
constexpr const wchar_t* kNullWideText = L"\"null\" string";
constexpr int kAttemptsForGivenPath = 1;
constexpr int kAttemptsBesideLibrary = 10;
constexpr char kWideLineBreak[] = {'\r', '\0', '\n', '\0'};

std::string CurrentStamp(const char* format) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    return vKStringConverter::TimetToString(now, format);
}

// Writes one line under the logger's lock: the stamp is taken when the line's turn comes.
// The stream's state is cleared first, so that one failed write does not silence the rest.
bool WriteLocked(std::ofstream& stream, std::recursive_mutex& mutex, bool stamp,
                 const std::string& body) {
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    std::string bytes;
    if (stamp) {
        bytes = CurrentStamp(nullptr) + kStampSeparator;
    }
    bytes += body;
    stream.clear();
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush comes before the test because written bytes may still sit in the stream's buffer;
    // a flush that cannot deliver them sets badbit, which fail() reports.
    stream.flush();
    return !stream.fail();
}

}  // namespace

vKLogger::vKLogger() = default;

vKLogger::vKLogger(const char* name, bool append, bool nameIsPath) {
    Open(name, append, nameIsPath);
}

vKLogger::vKLogger(const vKLogger&) {}

vKLogger& vKLogger::operator=(const vKLogger&) {
    return *this;
}

vKLogger::~vKLogger() {
    Close();
}

bool vKLogger::Open(const char* name, bool append, bool nameIsPath) {
    // A logger that is already attached keeps its file, so a different name or mode has no effect
    // until Close.
    if (IsOpened()) {
        return true;
    }
    try {
        m_stream = std::make_unique<std::ofstream>();
        m_mutex = std::make_unique<std::recursive_mutex>();
        // A null name cannot be a path, so nameIsPath is then ignored and the file is named by the
        // time.
        const bool givenPath = name != nullptr && nameIsPath;
        const std::string directory =
            givenPath ? std::string() : vk::platform::DirectoryOf(vk::platform::LibraryFilePath());
        // Binary mode keeps the bytes as WriteLine built them, with the line breaks already in
        // place.
        const std::ios_base::openmode mode = std::ios_base::out | std::ios_base::binary |
                                             (append ? std::ios_base::app : std::ios_base::trunc);
        const int attempts = givenPath ? kAttemptsForGivenPath : kAttemptsBesideLibrary;
        for (int attempt = 0; attempt < attempts && !m_stream->is_open(); ++attempt) {
            std::string path;
            if (givenPath) {
                path = name;
            } else if (name != nullptr) {
                path = directory + name + kLogExtension;
            } else {
                // The stamp is taken again on each attempt, so a try that falls in a later second
                // uses a new name.
                path = directory + CurrentStamp(kFileStampFormat) + kLogExtension;
            }
            m_stream->open(path, mode);
            if (m_stream->is_open()) {
                m_stream->clear();
            } else {
                m_stream->setstate(std::ios_base::failbit);
            }
        }
        return m_stream->is_open();
    } catch (...) {
        return false;
    }
}

bool vKLogger::WriteLine(const char* text, bool stamp, bool newline) {
    if (!IsOpened()) {
        return false;
    }
    try {
        std::string line = text != nullptr ? text : kNullText;
        // Added before the conversion, so that this break is stored the same way as those inside
        // text.
        if (newline) {
            line += '\n';
        }
        return WriteLocked(*m_stream, *m_mutex, stamp, vk::platform::ToTextModeBytes(line));
    } catch (...) {
        return false;
    }
}

bool vKLogger::WriteLine(const wchar_t* text, bool stamp, bool newline) {
    if (!IsOpened()) {
        return false;
    }
    try {
        const wchar_t* shown = text != nullptr ? text : kNullWideText;
        std::string body;
        vk::platform::AppendUtf16LittleEndian(body, shown, std::wcslen(shown));
        if (newline) {
            // The explicit size is needed: the array holds zero bytes and has no terminator, and
            // an append by pointer alone would stop after the '\r'.
            body.append(kWideLineBreak, sizeof kWideLineBreak);
        }
        return WriteLocked(*m_stream, *m_mutex, stamp, body);
    } catch (...) {
        return false;
    }
}

bool vKLogger::Close() {
    if (m_stream != nullptr) {
        try {
            m_stream->close();
        } catch (...) {
            return false;
        }
    }
    // With both members gone, WriteLine returns false at its IsOpened test and a later Open builds
    // a new pair.
    m_stream.reset();
    m_mutex.reset();
    return true;
}

bool vKLogger::IsOpened() const {
    return m_stream != nullptr && m_stream->is_open();
}
