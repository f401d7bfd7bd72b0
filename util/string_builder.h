/* vKStringBuilder: a list of text pieces joined once at the end, with which the text dumps
 * assemble their lines. A header-level template: every user instantiates it, for char or any other
 * character type, and the library exports none of it. */
#ifndef VK_UTIL_STRING_BUILDER_H
#define VK_UTIL_STRING_BUILDER_H

#include <cstddef>
#include <list>
#include <string>
#include <utility>

template <typename CharT>
class vKStringBuilder {
public:
    using StringType = std::basic_string<CharT>;

    // An empty builder.
    vKStringBuilder();
    virtual ~vKStringBuilder();

    // Appends a copy of text as one piece, with no line break.
    void Append(const StringType& text) {
        m_pieces.push_back(text);
        m_totalLength += text.size();
    }

    // Appends text followed by "\n" as one piece; returns this builder.
    vKStringBuilder& AppendLine(const StringType& text);

    // The pieces joined in append order, without separator; the builder stays as it is.
    StringType ToString() const {
        StringType result;
        result.reserve(m_totalLength + 1);
        for (const StringType& piece : m_pieces) {
            result += piece;
        }
        return result;
    }

private:
    std::list<StringType> m_pieces;
    size_t m_totalLength;
};

template <typename CharT>
vKStringBuilder<CharT>::vKStringBuilder() : m_totalLength(0) {}

template <typename CharT>
vKStringBuilder<CharT>::~vKStringBuilder() = default;

template <typename CharT>
vKStringBuilder<CharT>& vKStringBuilder<CharT>::AppendLine(const StringType& text) {
    StringType piece;
    piece.reserve(text.size() + 1);
    piece += text;
    piece += static_cast<CharT>('\n');
    m_totalLength += piece.size();
    m_pieces.push_back(std::move(piece));
    return *this;
}

#endif
