// UTF-8, UTF-16 and code page 936 conversions without process-wide locale state.
#include "platform/text_encoding_internal.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace vk::platform {

namespace {

// Converts between UTF-8, wide text, UTF-16 bytes and code page 936. The Unicode forms are coded
// by hand: ill-formed input is replaced and conversion goes on. Code page 936 goes through iconv
// instead, which stops at the first rejected sequence and keeps the text before it. Each iconv
// conversion opens and closes its own descriptor, so calls share no conversion state.
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

bool IsScalarValue(char32_t value) {
    return value <= kMaxCodePoint && (value < kSurrogateFirst || value > kSurrogateLast);
}

// Length of the sequence a lead byte opens and the allowed range of the first continuation
// byte, which excludes overlong forms, surrogates and values above U+10FFFF.
struct LeadByte {
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

// A length of 0 marks a byte that opens no multi-byte sequence, such as a stray continuation byte,
// 0xC0, 0xC1 or anything above 0xF4. ASCII also lands there, so the caller must handle it first.
LeadByte ClassifyLead(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (byte == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    // Must come before the general 0xE1 to 0xEF test, which would otherwise accept 0xED with
    // second bytes up to 0xBF and let surrogates through.
    if (byte == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (byte >= 0xE1 && byte <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (byte == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (byte >= 0xF1 && byte <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (byte == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {0, 0, 0};
}

// Expects a value already checked as a scalar, since nothing is rejected here. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

// Shifting fixes the order as low byte first, whatever the byte order of the machine.
void AppendUnit(std::string& bytes, uint16_t unit) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
}

// Runs one iconv conversion from the start of input, stopping quietly at the first sequence
// the conversion rejects; the output converted before it is kept.
std::string IconvPrefix(const char* to, const char* from, const char* input, size_t length) {
    std::string result;
    iconv_t descriptor = iconv_open(to, from);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        return result;
    }
    char* in = const_cast<char*>(input);
    size_t inLeft = length;
    char chunk[256];
    while (inLeft > 0) {
        char* out = chunk;
        size_t outLeft = sizeof chunk;
        const size_t status = iconv(descriptor, &in, &inLeft, &out, &outLeft);
        // Appended before the status is examined, because a failing call may still have produced
        // output.
        result.append(chunk, static_cast<size_t>(out - chunk));
        if (status != static_cast<size_t>(-1)) {
            break;
        }
        // E2BIG only means the chunk is full. It has been saved and iconv has advanced the input,
        // so the loop resumes with an empty chunk.
        if (errno != E2BIG) {
            break;  // invalid or cut sequence: keep what came before it
        }
    }
    // A call without input writes any closing shift sequence the target encoding needs. It is
    // skipped when the input was not used up.
    if (inLeft == 0) {
        char* out = chunk;
        size_t outLeft = sizeof chunk;
        iconv(descriptor, nullptr, nullptr, &out, &outLeft);
        result.append(chunk, static_cast<size_t>(out - chunk));
    }
    iconv_close(descriptor);
    return result;
}

constexpr const char* kCodePage936 = "CP936";
constexpr const char* kWideEncoding = "WCHAR_T";

}  // namespace

std::wstring Utf8ToWide(const char* text, size_t length) {
    std::wstring result;
    // Each wide character consumes at least one byte, so the byte count is enough room.
    result.reserve(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            result.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        const LeadByte kind = ClassifyLead(lead);
        if (kind.length == 0) {
            result.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        // Strips the length marker from the lead byte: for length 3 the mask is 0x0F, so 0xE2
        // contributes 2.
        char32_t value = lead & (0xFF >> (kind.length + 1));
        size_t used = 1;
        bool complete = true;
        for (int k = 1; k < kind.length; ++k) {
            if (i + used >= length) {
                complete = false;
                break;
            }
            const unsigned char next = bytes[i + used];
            const bool allowed =
                k == 1 ? (next >= kind.secondLow && next <= kind.secondHigh) : IsContinuation(next);
            if (!allowed) {
                complete = false;
                break;
            }
            value = (value << 6) | (next & 0x3F);
            ++used;
        }
        result.push_back(complete ? static_cast<wchar_t>(value) : kReplacementCharacter);
        // A rejected byte is not counted in used and is read again as a possible lead. E2 82 41
        // therefore gives one U+FFFD followed by "A".
        i += used;
    }
    return result;
}

std::string WideToUtf8(const wchar_t* text, size_t length) {
    std::string result;
    result.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        // A negative unit becomes a huge unsigned value here and so fails the scalar test.
        const auto value = static_cast<char32_t>(text[i]);
        AppendUtf8(result, IsScalarValue(value) ? value : char32_t{kReplacementCharacter});
    }
    return result;
}

void AppendUtf16LittleEndian(std::string& bytes, const wchar_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char32_t value = static_cast<char32_t>(text[i]);
        if (value > kMaxCodePoint) {
            value = kReplacementCharacter;
        }
        if (value < 0x10000) {
            AppendUnit(bytes, static_cast<uint16_t>(value));
        } else {
            // The remaining 20 bits are split in halves: U+1F600 leaves 0xF600, giving the units
            // D83D and DE00.
            value -= 0x10000;
            AppendUnit(bytes, static_cast<uint16_t>(0xD800 | (value >> 10)));
            AppendUnit(bytes, static_cast<uint16_t>(0xDC00 | (value & 0x3FF)));
        }
    }
}

std::string WideToCodePage936(const wchar_t* text, size_t length) {
    // iconv counts bytes, not characters, hence the multiplication.
    return IconvPrefix(kCodePage936, kWideEncoding, reinterpret_cast<const char*>(text),
                       length * sizeof(wchar_t));
}

std::wstring CodePage936ToWide(const char* text, size_t length) {
    const std::string units = IconvPrefix(kWideEncoding, kCodePage936, text, length);
    // The converted bytes are copied into real wide storage rather than read in place through a
    // cast pointer.
    std::wstring result(units.size() / sizeof(wchar_t), L'\0');
    units.copy(reinterpret_cast<char*>(result.data()), result.size() * sizeof(wchar_t));
    return result;
}

}  // namespace vk::platform
