#include "forms/accessible_text.h"

#include <algorithm>
#include <cstdint>

#include "forms/accessible.h"

namespace forms::accessible {

namespace {

// The text as code points, one per character as character_count() counts them.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        std::size_t next = at + 1;
        for (int i = 0; i < extra && next < text.size() && is_continuation(text[next]); ++i) {
            c = (c << 6) | (static_cast<unsigned char>(text[next++]) & 0x3F);
        }
        // Stray continuation bytes belong to the character before, as the count has it.
        while (next < text.size() && is_continuation(text[next])) ++next;
        out.push_back(c);
        at = next;
    }
    return out;
}

bool blank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xA0 ||
           (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

bool letter(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    }
    // Beyond ASCII every character but the blanks and general punctuation is taken for a
    // letter: enough for words in any alphabet without a table of the whole of Unicode.
    return !blank(c) && !(c >= 0x2010 && c <= 0x205F && c != 0x2019);
}

// An apostrophe between two letters keeps a word whole ("don't").
bool in_word(const std::vector<char32_t>& s, int i) {
    const int n = static_cast<int>(s.size());
    if (i < 0 || i >= n) return false;
    const char32_t c = s[static_cast<std::size_t>(i)];
    if (letter(c)) return true;
    return (c == '\'' || c == 0x2019) && i > 0 && i + 1 < n &&
           letter(s[static_cast<std::size_t>(i - 1)]) && letter(s[static_cast<std::size_t>(i + 1)]);
}

bool terminator(char32_t c) { return c == '.' || c == '!' || c == '?' || c == 0x2026; }

// The offsets where stretches of one boundary type begin (never 0, which always begins one).
std::vector<int> boundaries(const std::vector<char32_t>& s, Boundary boundary,
                            const std::vector<int>& line_starts) {
    const int n = static_cast<int>(s.size());
    const auto at = [&](int i) { return s[static_cast<std::size_t>(i)]; };
    std::vector<int> out;
    switch (boundary) {
        case Boundary::Char:
            for (int i = 1; i <= n; ++i) out.push_back(i);
            break;
        case Boundary::WordStart:
            for (int i = 1; i < n; ++i) {
                if (in_word(s, i) && !in_word(s, i - 1)) out.push_back(i);
            }
            break;
        case Boundary::WordEnd:
            for (int i = 1; i <= n; ++i) {
                if (in_word(s, i - 1) && !in_word(s, i)) out.push_back(i);
            }
            break;
        case Boundary::SentenceStart:
        case Boundary::SentenceEnd: {
            // A sentence ends at a run of . ! ? followed by a blank, or at a line's end.
            for (int i = 0; i < n;) {
                int end = -1;
                if (at(i) == '\n') {
                    end = i;
                } else if (terminator(at(i))) {
                    int j = i;
                    while (j < n && terminator(at(j))) ++j;
                    if (j == n || blank(at(j))) end = j;
                }
                if (end < 0) {
                    ++i;
                    continue;
                }
                int next = end;
                while (next < n && blank(at(next))) ++next;
                // A line's end after the sentence's: one boundary, not two.
                int last = end;
                while (last > 0 && blank(at(last - 1))) --last;
                if (boundary == Boundary::SentenceStart) {
                    if (next < n && (out.empty() || out.back() != next)) out.push_back(next);
                } else if (last > 0 && (out.empty() || out.back() != last)) {
                    out.push_back(last);
                }
                i = std::max(next, i + 1);
            }
            break;
        }
        case Boundary::LineStart:
        case Boundary::LineEnd: {
            std::vector<int> starts;
            if (!line_starts.empty()) {
                for (int start : line_starts) {
                    if (start > 0 && start <= n) starts.push_back(start);
                }
            }
            // A newline always starts a line, whatever the layout said.
            for (int i = 0; i < n; ++i) {
                if (at(i) == '\n') starts.push_back(i + 1);
            }
            std::sort(starts.begin(), starts.end());
            starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
            if (boundary == Boundary::LineStart) return starts;
            // A line ends before its newline, or where a wrapped line gives way to the next.
            for (int start : starts) out.push_back(at(start - 1) == '\n' ? start - 1 : start);
            break;
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The stretch holding `offset`: from the last boundary at or before it to the next after it.
std::pair<int, int> stretch(const std::vector<int>& starts, int n, int offset) {
    int start = 0, end = n;
    for (int b : starts) {
        if (b <= offset) start = b;
        if (b > offset) {
            end = b;
            break;
        }
    }
    return {start, std::max(start, end)};
}

TextSpan span(std::string_view text, int start, int end) {
    const std::size_t from = byte_offset(text, start), to = byte_offset(text, end);
    return {start, end, std::string(text.substr(from, to - from))};
}

}  // namespace

TextSpan text_around(std::string_view text, int offset, Boundary boundary, Side side,
                     const std::vector<int>& line_starts) {
    const std::vector<char32_t> s = code_points(text);
    const int n = static_cast<int>(s.size());
    offset = std::clamp(offset, 0, n);
    if (boundary == Boundary::Char) {
        const int at = side == Side::Before  ? offset - 1
                       : side == Side::After ? offset + 1
                                             : offset;
        if (at < 0 || at >= n) return span(text, std::clamp(at, 0, n), std::clamp(at, 0, n));
        return span(text, at, at + 1);
    }
    const std::vector<int> starts = boundaries(s, boundary, line_starts);
    auto [start, end] = stretch(starts, n, offset);
    if (side == Side::Before) {
        if (start == 0) return span(text, 0, 0);
        std::tie(start, end) = stretch(starts, n, start - 1);
    } else if (side == Side::After) {
        if (end >= n) return span(text, n, n);
        std::tie(start, end) = stretch(starts, n, end);
    }
    return span(text, start, end);
}

TextSpan text_of_granularity(std::string_view text, int offset, Granularity granularity,
                             const std::vector<int>& line_starts) {
    switch (granularity) {
        case Granularity::Char:
            return text_around(text, offset, Boundary::Char, Side::At);
        case Granularity::Word:
            return text_around(text, offset, Boundary::WordStart, Side::At);
        case Granularity::Sentence:
            return text_around(text, offset, Boundary::SentenceStart, Side::At);
        case Granularity::Line:
            return text_around(text, offset, Boundary::LineStart, Side::At, line_starts);
        case Granularity::Paragraph:
            break;
    }
    return text_around(text, offset, Boundary::LineStart, Side::At);
}

}  // namespace forms::accessible
