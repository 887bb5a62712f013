// How a screen reader reads a text box: the stretches of text around an offset (a character, a
// word, a sentence, a line), where each character is drawn and what font it is drawn in. The
// rules are the tree's own, so every backend answers the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace forms::accessible {

// The stretches of the older AT-SPI calls: each runs from one boundary to the next. A word
// from its start takes the blanks after it; to its end, the blanks before it.
enum class Boundary { Char, WordStart, WordEnd, SentenceStart, SentenceEnd, LineStart, LineEnd };
// Of the stretch at an offset, the one before it, or the one after it.
enum class Side { Before, At, After };
// The newer call: the character, word, sentence, line or paragraph at an offset.
enum class Granularity { Char, Word, Sentence, Line, Paragraph };

// Characters from `start` up to `end`, and their text.
struct TextSpan {
    int start = 0, end = 0;
    std::string text;
    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// Where a backend draws the characters of a text box (the tree works without one).
class TextLayout {
  public:
    virtual ~TextLayout() = default;
    // The first character of each line as shown, wrapped lines included, in order from 0.
    virtual std::vector<int> line_starts() const = 0;
    // A character's box in window pixels (offset = the count: where the caret stands after the
    // last one); nothing where it is scrolled out of sight.
    struct Box {
        int x = 0, y = 0, width = 0, height = 0;
    };
    virtual std::optional<Box> character(int offset) const = 0;
    // The family the text is drawn in (a face standing in for the one the font names); empty:
    // the font's own.
    virtual std::string family() const { return {}; }
};

// What a text is drawn in.
struct TextAttributes {
    std::string family;
    double points = 0;
    int weight = 400;
    bool italic = false, underline = false, strikethrough = false;
    unsigned foreground = 0, background = 0;  // 0x00BBGGRR
};

// The stretch of `text` (UTF-8) that a boundary makes around a character offset; `line_starts`
// are the lines as shown, empty for lines that end only at a newline.
TextSpan text_around(std::string_view text, int offset, Boundary boundary, Side side,
                     const std::vector<int>& line_starts = {});
TextSpan text_of_granularity(std::string_view text, int offset, Granularity granularity,
                             const std::vector<int>& line_starts = {});

}  // namespace forms::accessible
