/*
 * Compiles a line-based text description of a picture into the bytes of a Windows metafile. The
 * text is first split into statements of tokens, then a cursor walks each statement while the
 * handler chosen by its keyword reads typed arguments and passes them to a shared builder. That
 * builder exists only once the opening "picture" statement has run, so this statement must come
 * first. Names given to objects are kept beside the builder and turned into slot numbers. Problems
 * end the compilation as an exception carrying line and column, which the command-line entry point
 * prints before any output file is opened.
 */
#include "wmfgen/description.h"

#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "wmfgen/metafile_builder.h"

namespace wmfgen {

DescriptionError::DescriptionError(int line, int column, const std::string& problem)
    : std::runtime_error(problem + ", at line " + std::to_string(line) + ", column " +
                         std::to_string(column)),
      line_(line),
      column_(column),
      problem_(problem) {}

namespace {

// A string token's text has its quotes removed and its escapes resolved, so its length can differ
// from end_column - column. The line is kept per token because a continued statement spans several
// lines.
struct Token {
    // Words and strings stay distinct after the quotes are gone, so a quoted "solid" is not taken
    // where the bare word is expected.
    enum class Kind { word, string, open, close };
    Kind kind;
    std::string text;
    int line;
    int column;      // of its first byte
    int end_column;  // just past its last byte
};

using Statement = std::vector<Token>;

// Shows a token in a message; bytes that would not print are written as \xNN.
std::string quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The conversion matters where char is signed: byte 0xE9 would be negative there, would
        // pass for a value below 0x20 and would give a negative index below. As unsigned it splits
        // into 14 and 9, which print as \xe9.
        if (byte < 0x20 || byte >= 0x7F) {
            constexpr char kDigits[] = "0123456789abcdef";
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out + "'";
}

// The carriage return counts as a blank, so lines ending in CR LF split just like lines ending in
// LF.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits the text into statements: one a line, a trailing backslash continues it on the next.
// '#' opens a comment at the start of a statement or when followed by a blank; otherwise it
// begins a colour such as #ff0000.
std::vector<Statement> tokenize(std::string_view text) {
    std::vector<Statement> statements;
    Statement current;
    int line = 1;
    std::size_t line_start = 0;
    std::size_t i = 0;
    // Columns count bytes from 1, so a tab or one byte of a multi-byte character advances the
    // column by one. It relies on line_start being updated wherever a newline is consumed.
    const auto column = [&](std::size_t at) { return static_cast<int>(at - line_start) + 1; };
    // Blank and comment lines add nothing, so a stored statement has at least one token. Cursor
    // and Compiler rely on that when they call front() without a check.
    const auto end_statement = [&] {
        if (!current.empty()) statements.push_back(std::move(current));
        current.clear();
    };
    // Stops on the newline without consuming it, so the main loop still ends the statement and
    // counts the line. A backslash at the end of a comment therefore continues nothing.
    const auto skip_to_line_end = [&] {
        while (i < text.size() && text[i] != '\n') ++i;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            end_statement();
            ++line;
            ++i;
            line_start = i;
        } else if (is_space(c)) {
            ++i;
        } else if (c == '#' && (current.empty() || i + 1 == text.size() || is_space(text[i + 1]) ||
                                text[i + 1] == '\n')) {
            skip_to_line_end();
        } else if (c == '\\') {
            // Blanks may stand between the backslash and the newline, which also lets the carriage
            // return of a CR LF ending through. Reaching the end of the text here is accepted too.
            std::size_t j = i + 1;
            while (j < text.size() && is_space(text[j])) ++j;
            if (j < text.size() && text[j] != '\n') {
                throw DescriptionError(line, column(i),
                                       "a backslash continues a statement only at the end "
                                       "of a line");
            }
            // Steps over the newline without calling end_statement, so the tokens gathered so far
            // stay in current. The line count and line start must be moved here because the
            // newline branch never sees this one.
            i = j + 1;  // joins the next line to this statement
            ++line;
            line_start = i;
        } else if (c == '[' || c == ']') {
            // A bracket is a token by itself and needs no blanks around it: "[1,2 3,4]" gives four
            // tokens, the two brackets and the two points between them.
            current.push_back({c == '[' ? Token::Kind::open : Token::Kind::close,
                               {c},
                               line,
                               column(i),
                               column(i + 1)});
            ++i;
        } else if (c == '"') {
            std::string value;
            // The opening quote's place is remembered because an unterminated string is reported
            // there, not at the line end where the fault is noticed.
            const std::size_t start = i;
            ++i;
            while (true) {
                // Strings may not cross a line. Without this test a forgotten quote would swallow
                // the following statements and be reported far from its cause.
                if (i >= text.size() || text[i] == '\n') {
                    throw DescriptionError(line, column(start), "unterminated string");
                }
                if (text[i] == '"') break;
                if (text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '\\')) {
                    ++i;
                }
                value += text[i++];
            }
            // Passes the closing quote before the token is stored, so that column(i) below is the
            // column just after it.
            ++i;
            current.push_back(
                {Token::Kind::string, std::move(value), line, column(start), column(i)});
        } else {
            const std::size_t start = i;
            // A word runs up to a blank, a newline, a bracket or a quote. A '#' or a backslash
            // inside it is an ordinary character, so neither starts a comment nor continues the
            // line there.
            while (i < text.size() && !is_space(text[i]) && text[i] != '\n' && text[i] != '[' &&
                   text[i] != ']' && text[i] != '"') {
                ++i;
            }
            current.push_back({Token::Kind::word, std::string(text.substr(start, i - start)), line,
                               column(start), column(i)});
        }
    }
    end_statement();
    return statements;
}

// A view over one of the name tables below. Callers write Names<PenStyle>(kPenStyles) in full,
// since template deduction would not convert a plain array to a span by itself.
template <typename T>
using Names = std::span<const std::pair<std::string_view, T>>;

// The null style is absent from this table because pen() handles it before looking here; it takes
// no width and no colour. The order of entries in this and the following tables is the order in
// which an error message lists the known names.
constexpr std::pair<std::string_view, PenStyle> kPenStyles[] = {
    {"solid", PenStyle::Solid},
    {"dash", PenStyle::Dash},
    {"dot", PenStyle::Dot},
    {"dashdot", PenStyle::DashDot},
    {"dashdotdot", PenStyle::DashDotDot},
    {"insideframe", PenStyle::InsideFrame},
};
constexpr std::pair<std::string_view, Hatch> kHatches[] = {
    {"horizontal", Hatch::Horizontal},
    {"vertical", Hatch::Vertical},
    {"fdiagonal", Hatch::ForwardDiagonal},
    {"bdiagonal", Hatch::BackwardDiagonal},
    {"cross", Hatch::Cross},
    {"diagcross", Hatch::DiagonalCross},
};
constexpr std::pair<std::string_view, MapMode> kMapModes[] = {
    {"text", MapMode::Text},           {"lometric", MapMode::LoMetric},
    {"himetric", MapMode::HiMetric},   {"loenglish", MapMode::LoEnglish},
    {"hienglish", MapMode::HiEnglish}, {"twips", MapMode::Twips},
    {"isotropic", MapMode::Isotropic}, {"anisotropic", MapMode::Anisotropic},
};
constexpr std::pair<std::string_view, StretchMode> kStretchModes[] = {
    {"blackonwhite", StretchMode::BlackOnWhite},
    {"whiteonblack", StretchMode::WhiteOnBlack},
    {"coloroncolor", StretchMode::ColorOnColor},
    {"halftone", StretchMode::Halftone},
};
// Named codes for raster_op(), which also accepts a code written in hexadecimal, so an operation
// missing from this table can still be used.
constexpr std::pair<std::string_view, std::uint32_t> kRasterOps[] = {
    {"srccopy", 0x00CC0020},     {"srcpaint", 0x00EE0086},  {"srcand", 0x008800C6},
    {"srcinvert", 0x00660046},   {"srcerase", 0x00440328},  {"notsrccopy", 0x00330008},
    {"notsrcerase", 0x001100A6}, {"mergecopy", 0x00C000CA}, {"mergepaint", 0x00BB0226},
    {"patcopy", 0x00F00021},     {"patpaint", 0x00FB0A09},  {"patinvert", 0x005A0049},
    {"dstinvert", 0x00550009},   {"blackness", 0x00000042}, {"whiteness", 0x00FF0062},
};
// These names follow "via" in a bitmap statement and choose the kind of record that carries the
// pixels; stretchdib is what bitmap() uses when "via" is left out.
constexpr std::pair<std::string_view, BitmapRecordKind> kBitmapRecords[] = {
    {"stretchdib", BitmapRecordKind::StretchDib},
    {"dibstretchblt", BitmapRecordKind::DibStretchBlt},
    {"dibbitblt", BitmapRecordKind::DibBitBlt},
    {"setdibtodev", BitmapRecordKind::SetDibToDev},
    {"stretchblt", BitmapRecordKind::StretchBlt},
    {"bitblt", BitmapRecordKind::BitBlt},
};
constexpr std::pair<std::string_view, PolyFillMode> kFillModes[] = {
    {"alternate", PolyFillMode::Alternate},
    {"winding", PolyFillMode::Winding},
};
constexpr std::pair<std::string_view, BkMode> kBkModes[] = {
    {"transparent", BkMode::Transparent},
    {"opaque", BkMode::Opaque},
};
constexpr std::pair<std::string_view, Rop2> kRop2s[] = {
    {"black", Rop2::Black},
    {"notmergepen", Rop2::NotMergePen},
    {"masknotpen", Rop2::MaskNotPen},
    {"notcopypen", Rop2::NotCopyPen},
    {"maskpennot", Rop2::MaskPenNot},
    {"not", Rop2::Not},
    {"xorpen", Rop2::XorPen},
    {"notmaskpen", Rop2::NotMaskPen},
    {"maskpen", Rop2::MaskPen},
    {"notxorpen", Rop2::NotXorPen},
    {"nop", Rop2::Nop},
    {"mergenotpen", Rop2::MergeNotPen},
    {"copypen", Rop2::CopyPen},
    {"mergepennot", Rop2::MergePenNot},
    {"mergepen", Rop2::MergePen},
    {"white", Rop2::White},
};

// Reads the tokens of one statement in order; every complaint names the statement and line.
class Cursor {
  public:
    // Keeps a reference, so the statement must outlive the cursor, and it must not be empty. In
    // compile() both hold: the statements live in a local vector, and tokenize() stores no empty
    // ones.
    explicit Cursor(const Statement& statement) : tokens_(statement) {}

    const std::string& keyword() const { return tokens_.front().text; }
    bool keyword_is_word() const { return tokens_.front().kind == Token::Kind::word; }
    bool at_end() const { return next_ == tokens_.size(); }
    bool next_is(Token::Kind kind) const { return !at_end() && tokens_[next_].kind == kind; }
    // Lets a handler test for an optional word without consuming it. At the end, or before a
    // string or bracket, the result is an empty view, which equals none of the words that handlers
    // compare it with.
    std::string_view peek() const {
        if (!next_is(Token::Kind::word)) return {};
        return tokens_[next_].text;
    }
    // At the end it falls back to the last token, which exists because next_ starts at 1. A
    // missing argument is thus reported where the statement stops: "pen p solid 2" without its
    // colour fails at column 14, just after the 2.
    int line() const { return tokens_[at_end() ? next_ - 1 : next_].line; }
    // The next token's column, or just past the last one when something is missing there.
    int column() const { return at_end() ? tokens_[next_ - 1].end_column : tokens_[next_].column; }
    int keyword_line() const { return tokens_.front().line; }
    int keyword_column() const { return tokens_.front().column; }

    // Reports at the next unread token. To blame a token already taken, next_ must first be moved
    // back, as back_and_fail() does.
    [[noreturn]] void fail(const std::string& message) const {
        throw DescriptionError(line(), column(), keyword() + ": " + message);
    }

    // Takes a token of whatever kind; the callers check the kind. The reference points into the
    // statement, so it stays valid while later tokens are read.
    const Token& take(std::string_view what) {
        if (at_end()) fail("expected " + std::string(what));
        return tokens_[next_++];
    }

    const std::string& word(std::string_view what) {
        const Token& token = take(what);
        if (token.kind != Token::Kind::word) {
            // Moves back so that the message points at the unsuitable token instead of the one
            // after it.
            --next_;
            fail("expected " + std::string(what) + ", got " + quoted(token.text));
        }
        return token.text;
    }

    std::string string(std::string_view what) {
        const Token& token = take(what);
        if (token.kind != Token::Kind::string) {
            --next_;
            fail("expected " + std::string(what) + " in double quotes, got " + quoted(token.text));
        }
        return token.text;
    }

    void expect(Token::Kind kind, std::string_view what) {
        const Token& token = take(what);
        if (token.kind != kind) {
            --next_;
            fail("expected " + std::string(what) + ", got " + quoted(token.text));
        }
    }

    // Both bounds are inclusive, and callers choose them to fit the type they cast to, so those
    // casts lose nothing. A pen width of 40000 fails with "pen width 40000 is out of range 0 to
    // 32767"; a number too big for long fails earlier, as not being an integer.
    long integer(std::string_view what, long min, long max) {
        const std::string& text = word(what);
        const auto value = parse_integer(text);
        if (!value) back_and_fail("expected " + std::string(what) + ", got " + quoted(text));
        if (*value < min || *value > max) {
            back_and_fail(std::string(what) + " " + text + " is out of range " +
                          std::to_string(min) + " to " + std::to_string(max));
        }
        return *value;
    }

    std::int16_t coordinate(std::string_view what) {
        return static_cast<std::int16_t>(integer(what, -32768, 32767));
    }

    // A point is a single word, so no blank may follow the comma: "10,20" is read, while "10, 20"
    // arrives as "10," and "20" and fails because the part after the comma is empty.
    Point point() {
        const std::string& text = word("a point x,y");
        const auto comma = text.find(',');
        if (comma != std::string::npos) {
            const auto x = parse_integer(std::string_view(text).substr(0, comma));
            const auto y = parse_integer(std::string_view(text).substr(comma + 1));
            if (x && y) {
                // Checked before the casts below, which would otherwise wrap a value such as 40000
                // to a negative coordinate.
                if (*x < -32768 || *x > 32767 || *y < -32768 || *y > 32767) {
                    back_and_fail("point " + text + " is out of range -32768 to 32767");
                }
                return {static_cast<std::int16_t>(*x), static_cast<std::int16_t>(*y)};
            }
        }
        back_and_fail("expected a point x,y, got " + quoted(text));
    }

    std::vector<Point> points_to_end() {
        std::vector<Point> points;
        while (!at_end()) points.push_back(point());
        return points;
    }

    Rect box() {
        // The four edges are read as separate statements to fix their order as left, top, right,
        // bottom. They are neither sorted nor compared, so a box with right below left is passed
        // on as written.
        Rect r;
        r.left = coordinate("left");
        r.top = coordinate("top");
        r.right = coordinate("right");
        r.bottom = coordinate("bottom");
        return r;
    }

    Colour colour() {
        const std::string& text = word("a colour #rrggbb");
        // Reads the two digits at the given offset; the length check below keeps it inside the
        // text. Comparing ptr with first + 2 refuses a pair such as "0g", where parsing succeeds
        // but stops after one digit.
        const auto hex = [&](std::size_t at) -> std::optional<std::uint8_t> {
            unsigned value = 0;
            const char* first = text.data() + at;
            const auto [ptr, ec] = std::from_chars(first, first + 2, value, 16);
            if (ec != std::errc() || ptr != first + 2) return std::nullopt;
            return static_cast<std::uint8_t>(value);
        };
        if (text.size() == 7 && text[0] == '#') {
            // For #ff8000 the offsets 1, 3 and 5 give 255, 128 and 0. If a pair is bad, control
            // falls through to the common error at the end.
            const auto r = hex(1), g = hex(3), b = hex(5);
            if (r && g && b) return {*r, *g, *b};
        }
        if (text.size() > 1 && text[0] == '@') {  // an entry of the selected palette
            // "@12" refers to entry 12. The limit of 65535 is what the 16-bit index can hold; the
            // size of the palette is not consulted here.
            const auto index = parse_integer(std::string_view(text).substr(1));
            if (index && *index >= 0 && *index <= 65535) {
                return palette_entry(static_cast<std::uint16_t>(*index));
            }
        }
        back_and_fail("expected a colour #rrggbb or a palette entry @N, got " + quoted(text));
    }

    // The name must match in full and in the same case. The argument what describes the choice in
    // both messages, the one for a missing word and the one for an unknown name.
    template <typename T>
    T choice(Names<T> names, std::string_view what) {
        const std::string& text = word(what);
        for (const auto& [name, value] : names) {
            if (name == text) return value;
        }
        std::string known;
        for (const auto& entry : names)
            known += (known.empty() ? "" : ", ") + std::string(entry.first);
        back_and_fail("unknown " + std::string(what) + " " + quoted(text) + " (known: " + known +
                      ")");
    }

    // Fails at the token just taken.
    [[noreturn]] void back_and_fail(const std::string& message) {
        // Call this only after a token has been taken. From the initial position it would step
        // back onto the keyword and blame that.
        --next_;
        fail(message);
    }

    void done() {
        // Called by dispatch() after the handler returns, so handlers need not check for surplus
        // arguments themselves.
        if (!at_end()) fail("unexpected " + quoted(tokens_[next_].text) + " at the end");
    }

  private:
    static std::optional<long> parse_integer(std::string_view text) {
        long value = 0;
        // The whole text has to be a decimal number: "12x" stops early and is refused, as are
        // "+5", because from_chars takes no plus sign, and values that overflow long.
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) {
            return std::nullopt;
        }
        return value;
    }

    const Statement& tokens_;
    std::size_t next_ = 1;  // past the keyword
};

// The first character may not be a digit, which keeps names and slot numbers apart in object():
// "3" is a slot and "p3" a name. The ranges are spelled out in ASCII, so the locale has no
// influence.
bool is_name(std::string_view text) {
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || !letter(text.front())) return false;
    for (const char c : text) {
        if (!letter(c) && !digit(c) && c != '-') return false;
    }
    return true;
}

// Holds the state that lasts from one statement to the next: the builder, the live names and the
// deleted ones. One instance compiles one description.
class Compiler {
  public:
    std::vector<std::uint8_t> compile(std::string_view text) {
        const auto statements = tokenize(text);
        // This check protects all other handlers, which dereference builder_ without testing it. A
        // quoted "picture" is refused here too, since its token is a string.
        if (statements.empty() || statements.front().front().text != "picture" ||
            statements.front().front().kind != Token::Kind::word) {
            const int line = statements.empty() ? 1 : statements.front().front().line;
            const int column = statements.empty() ? 1 : statements.front().front().column;
            throw DescriptionError(line, column,
                                   "a description starts with 'picture WIDTH HEIGHT "
                                   "UNITS_PER_INCH'");
        }
        for (const Statement& statement : statements) {
            // The cursor is declared outside the try block so that the handler below can still ask
            // it for the keyword and its position.
            Cursor cursor(statement);
            try {
                dispatch(cursor);
            } catch (const BuildError& e) {
                // The builder knows nothing of lines, so its errors are given the position of the
                // statement's keyword. A DescriptionError from the cursor already has a more exact
                // position and passes through unchanged.
                throw DescriptionError(cursor.keyword_line(), cursor.keyword_column(),
                                       cursor.keyword() + ": " + e.what());
            }
        }
        return builder_->finish();
    }

  private:
    using Handler = void (Compiler::*)(Cursor&);

    // Finds the handler by keyword, runs it, then insists that it consumed the whole statement. A
    // new statement needs an entry in this table and a handler that reads its arguments through
    // the cursor.
    void dispatch(Cursor& in) {
        // Built once, on the first call. The string_view keys refer to string literals, which last
        // as long as the program.
        static const std::map<std::string_view, Handler> handlers = {
            {"picture", &Compiler::picture},
            {"pen", &Compiler::pen},
            {"brush", &Compiler::brush},
            {"font", &Compiler::font},
            {"select", &Compiler::select},
            {"delete", &Compiler::remove},
            {"polygon", &Compiler::polygon},
            {"polyline", &Compiler::polyline},
            {"polypolygon", &Compiler::polypolygon},
            {"ellipse", &Compiler::ellipse},
            {"rectangle", &Compiler::rectangle},
            {"roundrect", &Compiler::roundrect},
            {"mapmode", &Compiler::mapmode},
            {"windoworg", &Compiler::windoworg},
            {"windowext", &Compiler::windowext},
            {"polyfill", &Compiler::polyfill},
            {"stretchmode", &Compiler::stretchmode},
            {"mapperflags", &Compiler::mapperflags},
            {"relabs", &Compiler::relabs},
            {"bkmode", &Compiler::bkmode},
            {"bkcolor", &Compiler::bkcolor},
            {"textcolor", &Compiler::textcolor},
            {"rop2", &Compiler::rop2},
            {"savedc", &Compiler::savedc},
            {"restoredc", &Compiler::restoredc},
            {"comment", &Compiler::comment},
            {"text", &Compiler::text},
            {"exttext", &Compiler::exttext},
            {"textalign", &Compiler::textalign},
            {"charextra", &Compiler::charextra},
            {"justify", &Compiler::justify},
            {"cliprect", &Compiler::cliprect},
            {"excludeclip", &Compiler::excludeclip},
            {"offsetclip", &Compiler::offsetclip},
            {"bitmap", &Compiler::bitmap},
            {"arc", &Compiler::arc},
            {"pie", &Compiler::pie},
            {"chord", &Compiler::chord},
            {"moveto", &Compiler::moveto},
            {"lineto", &Compiler::lineto},
            {"pixel", &Compiler::pixel},
            {"floodfill", &Compiler::floodfill},
            {"extfloodfill", &Compiler::extfloodfill},
            {"escape", &Compiler::escape},
            {"layout", &Compiler::layout},
            {"viewportorg", &Compiler::viewportorg},
            {"viewportext", &Compiler::viewportext},
            {"offsetwindoworg", &Compiler::offsetwindoworg},
            {"offsetviewportorg", &Compiler::offsetviewportorg},
            {"scalewindowext", &Compiler::scalewindowext},
            {"scaleviewportext", &Compiler::scaleviewportext},
            {"region", &Compiler::region},
            {"fillregion", &Compiler::fillregion},
            {"paintregion", &Compiler::paintregion},
            {"frameregion", &Compiler::frameregion},
            {"invertregion", &Compiler::invertregion},
            {"clipregion", &Compiler::clipregion},
            {"palette", &Compiler::palette},
            {"selectpalette", &Compiler::selectpalette},
            {"realizepalette", &Compiler::realizepalette},
            {"palentries", &Compiler::palentries},
            {"animatepalette", &Compiler::animatepalette},
            {"resizepalette", &Compiler::resizepalette},
            {"patblt", &Compiler::patblt},
        };
        const auto found = handlers.find(in.keyword());
        if (found == handlers.end() || !in.keyword_is_word()) {
            throw DescriptionError(in.keyword_line(), in.keyword_column(),
                                   "unknown statement " + quoted(in.keyword()));
        }
        (this->*found->second)(in);
        in.done();
    }

    void picture(Cursor& in) {
        // A second "picture" would replace the builder and lose the records made so far, so it is
        // refused.
        if (builder_) in.fail("the picture is already given");
        // The plain form has no width, height or units; anything after "plain" is caught by
        // done().
        if (in.peek() == "plain") {
            in.word("plain");
            builder_.emplace(MetafileBuilder::plain());
            return;
        }
        // The lower bound of 1 keeps a zero size or zero units per inch out, and the upper bounds
        // are the largest values of the 16-bit types cast to.
        const auto width = static_cast<std::int16_t>(in.integer("width", 1, 32767));
        const auto height = static_cast<std::int16_t>(in.integer("height", 1, 32767));
        const auto inch = static_cast<std::uint16_t>(in.integer("units per inch", 1, 65535));
        builder_.emplace(width, height, inch);
    }

    // A new object's name must not be in use; deleting the object frees it again.
    std::string new_name(Cursor& in) {
        // Handlers call this before asking the builder for the object, so a bad or occupied name
        // fails before anything is created.
        const std::string& name = in.word("a name for the object");
        if (!is_name(name)) {
            in.back_and_fail("expected a name (a letter, then letters, digits, '_' or '-'), got " +
                             quoted(name));
        }
        if (const auto live = live_.find(name); live != live_.end()) {
            in.back_and_fail(quoted(name) + " still names the object made on line " +
                             std::to_string(live->second.line) + "; delete it first");
        }
        return name;
    }

    void bind(const std::string& name, std::uint16_t slot, int line) {
        // Called after creation, because the slot number is the builder's result. Dropping the
        // name from deleted_ keeps it in at most one of the two maps.
        live_[name] = {slot, line};
        deleted_.erase(name);
    }

    void pen(Cursor& in) {
        // Taken while the name is still the next token, so the line stored is that of the name
        // even when the arguments continue on later lines.
        const int line = in.line();
        const std::string name = new_name(in);
        if (in.peek() == "null") {
            in.word("a pen style");
            bind(name, builder_->create_pen(PenStyle::Null, 0, {}), line);
            return;
        }
        const PenStyle style = in.choice(Names<PenStyle>(kPenStyles), "pen style");
        // The width goes into a local first because C++ leaves the order of evaluating call
        // arguments open; reading width and colour inside one call could swap them.
        const auto width = static_cast<std::int16_t>(in.integer("pen width", 0, 32767));
        bind(name, builder_->create_pen(style, width, in.colour()), line);
    }

    void brush(Cursor& in) {
        const int line = in.line();
        const std::string name = new_name(in);
        const std::string& style = in.word("a brush style");
        std::uint16_t slot = 0;
        if (style == "solid") {
            slot = builder_->create_brush(BrushStyle::Solid, in.colour());
        } else if (style == "hatched") {
            // The hatch comes before the colour in the text, as in "brush b hatched cross
            // #ff0000", although create_brush takes them the other way round.
            const Hatch hatch = in.choice(Names<Hatch>(kHatches), "hatch");
            slot = builder_->create_brush(BrushStyle::Hatched, in.colour(), hatch);
        } else if (style == "null") {
            slot = builder_->create_brush(BrushStyle::Null, {});
        } else if (style == "pattern") {
            // Exactly eight rows are read, one byte each. A ninth word is left over and refused by
            // done().
            std::array<std::uint8_t, 8> rows{};
            for (auto& row : rows) {
                const std::string& hex = in.word("a row of the pattern, two hex digits");
                unsigned value = 0;
                const auto [end, error] =
                    std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
                // The length test refuses "f" and "0ff", which would parse as numbers, and the end
                // test refuses "0x", where parsing stops at the x. A row "a5" gives 165.
                if (error != std::errc() || end != hex.data() + hex.size() || hex.size() != 2) {
                    in.back_and_fail("a pattern row is two hex digits, not " + quoted(hex));
                }
                row = static_cast<std::uint8_t>(value);
            }
            slot = builder_->create_mono_pattern_brush(rows);
        } else if (style == "dibpattern") {
            // rows_of() reads to the end of the statement, so the bracketed rows have to come
            // last.
            slot = builder_->create_dib_pattern_brush(rows_of(in));
        } else if (style == "devicepattern") {
            slot = builder_->create_device_pattern_brush(rows_of(in));
        } else {
            in.back_and_fail("unknown brush style " + quoted(style) +
                             " (known: solid, hatched, pattern, dibpattern, devicepattern, null)");
        }
        bind(name, slot, line);
    }

    void font(Cursor& in) {
        const int line = in.line();
        const std::string name = new_name(in);
        Font f;
        f.face = in.string("a face name");
        // Read as a coordinate, so unlike the weight and the width flag the height may be
        // negative.
        f.height = in.coordinate("height");
        f.weight = static_cast<std::int16_t>(in.integer("weight", 0, 1000));
        // Flags may come in any order. Charset, width and escapement also consume the number that
        // follows them, and a repeated one simply overrides the earlier value.
        while (!in.at_end()) {
            const std::string& flag = in.word("a font flag");
            if (flag == "italic") {
                f.italic = true;
            } else if (flag == "underline") {
                f.underline = true;
            } else if (flag == "strikeout") {
                f.strikeout = true;
            } else if (flag == "charset") {
                f.charset = static_cast<std::uint8_t>(in.integer("character set", 0, 255));
            } else if (flag == "width") {
                f.width = static_cast<std::int16_t>(in.integer("width", 0, 32767));
            } else if (flag == "escapement") {
                f.escapement = static_cast<std::int16_t>(in.integer("escapement", -3600, 3600));
            } else {
                in.back_and_fail("unknown font flag " + quoted(flag) +
                                 " (known: italic, underline, strikeout, charset N, width N, "
                                 "escapement N)");
            }
        }
        bind(name, builder_->create_font(f), line);
    }

    // An object is referred to by its name or by its slot number.
    std::uint16_t object(Cursor& in) {
        const std::string& ref = in.word("an object name or slot");
        // A reference shaped like a name is never tried as a number, so a misspelt name gets its
        // own message. Deleted names are looked up only to say where the object went.
        if (is_name(ref)) {
            if (const auto live = live_.find(ref); live != live_.end()) return live->second.slot;
            if (const auto gone = deleted_.find(ref); gone != deleted_.end()) {
                in.back_and_fail(quoted(ref) + " was deleted on line " +
                                 std::to_string(gone->second));
            }
            in.back_and_fail("no object is named " + quoted(ref));
        }
        // Parsing straight into 16 bits refuses "70000" and "-1" without a separate range check.
        // The number is not compared with the slots of named objects; it goes to the builder as
        // written.
        std::uint16_t slot = 0;
        const auto [ptr, ec] = std::from_chars(ref.data(), ref.data() + ref.size(), slot);
        if (ec != std::errc() || ptr != ref.data() + ref.size()) {
            in.back_and_fail("expected an object name or slot, got " + quoted(ref));
        }
        return slot;
    }

    void select(Cursor& in) { builder_->select_object(object(in)); }

    void remove(Cursor& in) {
        // Read before object() consumes the reference, so the line recorded is where the deleted
        // object is mentioned.
        const int line = in.line();
        const std::uint16_t slot = object(in);
        builder_->delete_object(slot);
        // Searches by slot because the statement may have given a number: if p lives in slot 0,
        // "delete 0" frees the name p as well. The break must follow the erase, which invalidates
        // the iterator.
        for (auto it = live_.begin(); it != live_.end(); ++it) {
            if (it->second.slot == slot) {
                deleted_[it->first] = line;
                live_.erase(it);
                break;
            }
        }
    }

    void polygon(Cursor& in) {
        const auto points = in.points_to_end();
        builder_->polygon(points);
    }

    void polyline(Cursor& in) {
        const auto points = in.points_to_end();
        builder_->polyline(points);
    }

    void polypolygon(Cursor& in) {
        std::vector<std::vector<Point>> polygons;
        while (!in.at_end()) {
            // Each polygon has its own brackets, as in "polypolygon [0,0 10,0 10,10] [2,1 8,1
            // 8,6]", which gives two polygons of three points.
            in.expect(Token::Kind::open, "'[' opening a polygon");
            std::vector<Point> points;
            while (!in.next_is(Token::Kind::close)) {
                // At the end next_is() is false, so the loop is entered once more. This test then
                // names the missing bracket, where point() would ask for another point.
                if (in.at_end()) in.fail("expected ']' closing the polygon");
                points.push_back(in.point());
            }
            in.expect(Token::Kind::close, "']'");
            polygons.push_back(std::move(points));
        }
        builder_->polypolygon(polygons);
    }

    void ellipse(Cursor& in) { builder_->ellipse(in.box()); }
    void rectangle(Cursor& in) { builder_->rectangle(in.box()); }

    void roundrect(Cursor& in) {
        // The box and both corner sizes are read into locals, one after the other, to keep them in
        // the order of the text.
        const Rect box = in.box();
        const std::int16_t w = in.coordinate("corner width");
        const std::int16_t h = in.coordinate("corner height");
        builder_->round_rect(box, w, h);
    }

    void mapmode(Cursor& in) {
        builder_->set_map_mode(in.choice(Names<MapMode>(kMapModes), "mapping mode"));
    }

    void windoworg(Cursor& in) {
        const std::int16_t x = in.coordinate("x");
        const std::int16_t y = in.coordinate("y");
        builder_->set_window_org(x, y);
    }

    void windowext(Cursor& in) {
        const std::int16_t w = in.coordinate("width");
        const std::int16_t h = in.coordinate("height");
        builder_->set_window_ext(w, h);
    }

    void polyfill(Cursor& in) {
        builder_->set_poly_fill_mode(in.choice(Names<PolyFillMode>(kFillModes), "fill mode"));
    }

    void stretchmode(Cursor& in) {
        builder_->set_stretch_blt_mode(
            in.choice(Names<StretchMode>(kStretchModes), "stretch mode"));
    }

    void mapperflags(Cursor& in) {
        builder_->set_mapper_flags(static_cast<std::uint32_t>(in.integer("flags", 0, 1)));
    }

    void relabs(Cursor& in) {
        builder_->set_rel_abs(static_cast<std::uint16_t>(in.integer("mode", 1, 2)));
    }

    void bkmode(Cursor& in) {
        builder_->set_bk_mode(in.choice(Names<BkMode>(kBkModes), "background mode"));
    }

    void bkcolor(Cursor& in) { builder_->set_bk_colour(in.colour()); }
    void textcolor(Cursor& in) { builder_->set_text_colour(in.colour()); }
    void rop2(Cursor& in) {
        builder_->set_rop2(in.choice(Names<Rop2>(kRop2s), "raster operation"));
    }
    // The cursor is unused because the statement has no arguments; done() refuses any that are
    // given.
    void savedc(Cursor&) { builder_->save_dc(); }

    void restoredc(Cursor& in) {
        // The level may be negative: in Windows, negative levels count back from the current
        // state, so -1 is the one saved last.
        builder_->restore_dc(static_cast<std::int16_t>(in.integer("level", -32768, 32767)));
    }

    void comment(Cursor& in) { builder_->comment(in.string("the comment text")); }

    // Strings are written as the description's bytes, which the font's character set reads.
    void text(Cursor& in) {
        const Point at = in.point();
        builder_->text_out(at, in.string("the text"));
    }

    void exttext(Cursor& in) {
        // After the point and the string come optional parts: a rectangle introduced by opaque,
        // clipped or both, and advances. An example is: exttext 10,20 "Hi" opaque clipped 0 0 100
        // 50 advances 12 6.
        const Point at = in.point();
        const std::string bytes = in.string("the text");
        std::uint16_t options = 0;
        // Holds real edges only when options is not zero; otherwise it goes to the builder as
        // constructed.
        Rect rect;
        std::vector<std::int16_t> advances;
        while (!in.at_end()) {
            const std::string& word = in.word("opaque, clipped or advances");
            if (word == "opaque" || word == "clipped") {
                // A non-zero options value means that a rectangle was already read. A second one
                // would silently replace it, so the two words must stand together before a single
                // rectangle.
                if (options != 0) in.back_and_fail("give one rectangle, opaque or clipped or both");
                options =
                    word == "opaque" ? forms::metafile::kTextOpaque : forms::metafile::kTextClipped;
                if (in.peek() == "clipped" || in.peek() == "opaque") {
                    in.word("opaque or clipped");
                    options = forms::metafile::kTextOpaque | forms::metafile::kTextClipped;
                }
                rect = in.box();
            } else if (word == "advances") {
                while (!in.at_end()) advances.push_back(in.coordinate("an advance"));
            } else {
                in.back_and_fail("expected opaque, clipped or advances, got " + quoted(word));
            }
        }
        builder_->ext_text_out(at, options, rect, bytes, advances);
    }

    void textalign(Cursor& in) {
        // Left and top are zero because they add no flag. The statement always names both
        // directions, and the two values are joined with a bitwise or.
        constexpr std::pair<std::string_view, std::uint16_t> kHorizontal[] = {
            {"left", 0},
            {"right", forms::metafile::kAlignRight},
            {"center", forms::metafile::kAlignCentre}};
        constexpr std::pair<std::string_view, std::uint16_t> kVertical[] = {
            {"top", 0},
            {"bottom", forms::metafile::kAlignBottom},
            {"baseline", forms::metafile::kAlignBaseline}};
        std::uint16_t mode = in.choice(Names<std::uint16_t>(kHorizontal), "horizontal alignment");
        mode |= in.choice(Names<std::uint16_t>(kVertical), "vertical alignment");
        // The word is optional and has to come last, after both alignments.
        if (in.peek() == "updatecp") {
            in.word("updatecp");
            mode |= forms::metafile::kAlignUpdateCp;
        }
        builder_->set_text_align(mode);
    }

    void charextra(Cursor& in) { builder_->set_text_char_extra(in.coordinate("extra space")); }

    void justify(Cursor& in) {
        // Read into locals in the order of the text: first the extra space, which may be negative,
        // then the number of breaks, which may not.
        const std::int16_t extra = in.coordinate("extra space");
        const auto breaks = static_cast<std::uint16_t>(in.integer("break count", 0, 65535));
        builder_->set_text_justification(extra, breaks);
    }

    void cliprect(Cursor& in) { builder_->intersect_clip_rect(in.box()); }
    void excludeclip(Cursor& in) { builder_->exclude_clip_rect(in.box()); }

    void offsetclip(Cursor& in) {
        const std::int16_t dx = in.coordinate("dx");
        const std::int16_t dy = in.coordinate("dy");
        builder_->offset_clip_rgn(dx, dy);
    }

    // Rows of a bitmap, one bracket a row from the top: colours, or after `bits` ones and
    // zeros, or after `indices` entries of the selected palette.
    Bitmap rows_of(Cursor& in) {
        Bitmap b;
        if (in.peek() == "bits" || in.peek() == "indices") {
            // The word applies to all the rows that follow. It is consumed here, so that the loop
            // below starts at the first bracket.
            b.kind =
                in.word("bits or indices") == "bits" ? Bitmap::Kind::Bits : Bitmap::Kind::Indices;
        }
        const char* unit = b.kind == Bitmap::Kind::Colours ? "colours"
                           : b.kind == Bitmap::Kind::Bits  ? "bits"
                                                           : "indices";
        // The value -1 means that no row has been read yet. Zero would not do, because an empty
        // first row has that width.
        int width = -1;
        while (!in.at_end()) {
            // The place of the opening bracket is kept because a wrong row length is known only
            // after the closing bracket, when the cursor has moved on.
            const int row_line = in.line();
            const int row_column = in.column();
            in.expect(Token::Kind::open, "'[' opening a row");
            int row = 0;
            while (!in.next_is(Token::Kind::close)) {
                if (in.at_end()) in.fail("expected ']' closing the row");
                if (b.kind == Bitmap::Kind::Colours) {
                    const Colour c = in.colour();
                    // Packs a colour as 0x00RRGGBB, so #ff8000 is stored as 0x00FF8000. For the
                    // other two kinds the stored value is the bit or the index itself.
                    b.pixels.push_back(std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 |
                                       c.blue);
                } else {
                    const long most = b.kind == Bitmap::Kind::Bits ? 1 : 255;
                    b.pixels.push_back(static_cast<std::uint32_t>(in.integer(
                        b.kind == Bitmap::Kind::Bits ? "a bit" : "a palette index", 0, most)));
                }
                ++row;
            }
            in.expect(Token::Kind::close, "']'");
            // The first row sets the width and later ones must match it. b.height still counts the
            // finished rows, so the number in the message is one more: a short second row is found
            // with a height of 1 and reported as row 2.
            if (width >= 0 && row != width) {
                throw DescriptionError(row_line, row_column,
                                       in.keyword() + ": row " + std::to_string(b.height + 1) +
                                           " has " + std::to_string(row) + " " + unit +
                                           ", the first has " + std::to_string(width));
            }
            width = row;
            ++b.height;
        }
        // Catches both a statement without rows and one whose rows are all empty, such as "[]", so
        // a bitmap returned from here has at least one pixel.
        if (b.height == 0 || width <= 0) in.fail("expected rows of pixels in brackets");
        b.width = width;
        return b;
    }

    std::uint32_t raster_op(Cursor& in) {
        // A lower-case "0x" selects the numeric form, whose digits may be in either case; other
        // words are looked up in the table. "0x00F00021" and "patcopy" give the same value.
        if (in.peek().starts_with("0x")) {
            const std::string& text = in.word("a raster operation");
            std::uint32_t value = 0;
            const auto [ptr, ec] =
                std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
            // Refuses a bare "0x", trailing characters and values of more than 32 bits.
            if (ec != std::errc() || ptr != text.data() + text.size() || text.size() == 2) {
                in.back_and_fail("expected a raster operation, got " + quoted(text));
            }
            return value;
        }
        return in.choice(Names<std::uint32_t>(kRasterOps), "raster operation");
    }

    // bitmap L T R B [via RECORD] [rop OP] [bits|indices] [ROW] [ROW] ...
    void bitmap(Cursor& in) {
        const Rect dest = in.box();
        BitmapRecordKind kind = BitmapRecordKind::StretchDib;
        // The same code as srccopy in the table of names, used when the statement has no "rop".
        std::uint32_t op = 0x00CC0020;
        // The optional parts are tested in a fixed order, so "via" must stand before "rop" and
        // both before the rows. Written the other way round, "via" reaches rows_of() and is
        // refused there for want of a bracket.
        if (in.peek() == "via") {
            in.word("via");
            kind = in.choice(Names<BitmapRecordKind>(kBitmapRecords), "bitmap record");
        }
        if (in.peek() == "rop") {
            in.word("rop");
            op = raster_op(in);
        }
        builder_->bitmap(kind, dest, rows_of(in), op);
    }

    void patblt(Cursor& in) {
        const Rect box = in.box();
        builder_->pat_blt(box, raster_op(in));
    }

    // Arc, pie and chord take the same arguments, a box and then two points, and differ only in
    // the function passed to the builder.
    void arc_of(Cursor& in, forms::metafile::Function function) {
        const Rect box = in.box();
        const Point start = in.point();
        const Point end = in.point();
        builder_->arc(function, box, start, end);
    }
    void arc(Cursor& in) { arc_of(in, forms::metafile::Function::Arc); }
    void pie(Cursor& in) { arc_of(in, forms::metafile::Function::Pie); }
    void chord(Cursor& in) { arc_of(in, forms::metafile::Function::Chord); }
    void moveto(Cursor& in) { builder_->move_to(in.point()); }
    void lineto(Cursor& in) { builder_->line_to(in.point()); }

    void pixel(Cursor& in) {
        const Point at = in.point();
        builder_->set_pixel(at, in.colour());
    }

    void floodfill(Cursor& in) {
        const Point at = in.point();
        builder_->flood_fill(at, in.colour());
    }

    void extfloodfill(Cursor& in) {
        const std::string& type = in.word("border or surface");
        // Checked at once, so that a wrong word is reported before the point and colour are read.
        // Afterwards the comparison with "surface" alone settles the choice.
        if (type != "border" && type != "surface") {
            in.back_and_fail("expected border or surface, got " + quoted(type));
        }
        const Point at = in.point();
        builder_->ext_flood_fill(type == "surface", at, in.colour());
    }

    // An escape by the name a report gives it, or by its number.
    void escape(Cursor& in) {
        const std::string& name = in.word("an escape's name or number");
        std::optional<std::uint16_t> function;
        std::uint16_t number = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
        // The number counts only when it is the whole word, so a name that merely begins with
        // digits is still looked up as a name.
        if (error == std::errc() && end == name.data() + name.size()) function = number;
        // The format's names, gathered once from the reader's own table.
        static const std::map<std::string, std::uint16_t> named = [] {
            std::map<std::string, std::uint16_t> names;
            // Asks the reader for the name of each of the 65536 possible numbers, once per run, so
            // names accepted here follow the reader's table without a second list to maintain.
            for (std::uint32_t f = 0; f <= 0xFFFF; ++f) {
                const auto number = static_cast<std::uint16_t>(f);
                const std::string escape = forms::metafile::escape_name(number);
                // Results starting with "escape " are left out; they contain a blank, so a single
                // word could not match them anyway. Should two numbers share a name, emplace keeps
                // the lower one.
                if (escape.rfind("escape ", 0) != 0) names.emplace(escape, number);
            }
            return names;
        }();
        if (const auto found = named.find(name); !function && found != named.end()) {
            function = found->second;
        }
        if (!function) in.back_and_fail("no escape is named " + quoted(name));
        // The data is optional and defaults to an empty string.
        builder_->escape(*function, in.at_end() ? std::string() : in.string("the escape's data"));
    }

    void layout(Cursor& in) {
        // Left to right is the absence of a flag, so "ltr" is accepted without setting anything.
        // The word "keepbitmaps" may follow either direction.
        std::uint16_t flags = 0;
        const std::string& direction = in.word("ltr or rtl");
        if (direction == "rtl") {
            flags |= forms::metafile::kLayoutRtl;
        } else if (direction != "ltr") {
            in.back_and_fail("expected ltr or rtl, got " + quoted(direction));
        }
        if (!in.at_end()) {
            if (in.word("keepbitmaps") != "keepbitmaps") {
                in.back_and_fail("expected keepbitmaps or nothing after the direction");
            }
            flags |= forms::metafile::kLayoutBitmapOrientationPreserved;
        }
        builder_->set_layout(flags);
    }

    void viewportorg(Cursor& in) {
        const std::int16_t x = in.coordinate("x");
        const std::int16_t y = in.coordinate("y");
        builder_->set_viewport_org(x, y);
    }

    void viewportext(Cursor& in) {
        const std::int16_t w = in.coordinate("width");
        const std::int16_t h = in.coordinate("height");
        builder_->set_viewport_ext(w, h);
    }

    void offsetwindoworg(Cursor& in) {
        const std::int16_t dx = in.coordinate("dx");
        const std::int16_t dy = in.coordinate("dy");
        builder_->offset_window_org(dx, dy);
    }

    void offsetviewportorg(Cursor& in) {
        const std::int16_t dx = in.coordinate("dx");
        const std::int16_t dy = in.coordinate("dy");
        builder_->offset_viewport_org(dx, dy);
    }

    // Shared by the window and viewport statements. The order is numerator then denominator, first
    // for x and then for y, so "scalewindowext 1 2 3 4" scales x by 1/2 and y by 3/4.
    void scale(Cursor& in, bool window) {
        const std::int16_t xn = in.coordinate("x numerator");
        const std::int16_t xd = in.coordinate("x denominator");
        const std::int16_t yn = in.coordinate("y numerator");
        const std::int16_t yd = in.coordinate("y denominator");
        if (window) {
            builder_->scale_window_ext(xn, xd, yn, yd);
        } else {
            builder_->scale_viewport_ext(xn, xd, yn, yd);
        }
    }
    void scalewindowext(Cursor& in) { scale(in, true); }
    void scaleviewportext(Cursor& in) { scale(in, false); }

    // region NAME L T R B [L T R B ...]
    void region(Cursor& in) {
        const int line = in.line();
        const std::string name = new_name(in);
        std::vector<Rect> boxes;
        // The body runs before the test, so at least one box is required: with none, box() fails
        // by asking for "left". An incomplete last box fails in the same way at the missing edge.
        do {
            boxes.push_back(in.box());
        } while (!in.at_end());
        bind(name, builder_->create_region(boxes), line);
    }

    void fillregion(Cursor& in) {
        // The region has to be read before the brush; with both object() calls inside one argument
        // list their order would be open.
        const std::uint16_t region = object(in);
        builder_->fill_region(region, object(in));
    }
    void paintregion(Cursor& in) { builder_->paint_region(object(in)); }
    void frameregion(Cursor& in) {
        const std::uint16_t region = object(in);
        const std::uint16_t brush = object(in);
        const std::int16_t w = in.coordinate("frame width");
        const std::int16_t h = in.coordinate("frame height");
        builder_->frame_region(region, brush, w, h);
    }
    void invertregion(Cursor& in) { builder_->invert_region(object(in)); }
    void clipregion(Cursor& in) { builder_->select_clip_region(object(in)); }

    std::vector<Colour> colours_to_end(Cursor& in) {
        std::vector<Colour> colours;
        while (!in.at_end()) colours.push_back(in.colour());
        // Shared by the statements that create or change palette entries, none of which accepts an
        // empty list. The failure is reported just past the last token.
        if (colours.empty()) in.fail("expected colours");
        return colours;
    }

    void palette(Cursor& in) {
        const int line = in.line();
        const std::string name = new_name(in);
        // The palette is named and bound like a pen or a brush, so one name cannot stand for live
        // objects of two sorts.
        bind(name, builder_->create_palette(colours_to_end(in)), line);
    }
    void selectpalette(Cursor& in) { builder_->select_palette(object(in)); }
    void realizepalette(Cursor&) { builder_->realize_palette(); }
    // The two public statements differ only in the animate argument. The first entry is 0 to 255;
    // how many follow depends on the colours listed.
    void entries(Cursor& in, bool animate) {
        const auto start = static_cast<std::uint16_t>(in.integer("first entry", 0, 255));
        builder_->set_palette_entries(start, colours_to_end(in), animate);
    }
    void palentries(Cursor& in) { entries(in, false); }
    void animatepalette(Cursor& in) { entries(in, true); }
    void resizepalette(Cursor& in) {
        builder_->resize_palette(static_cast<std::uint16_t>(in.integer("entry count", 1, 256)));
    }

    // The line is kept solely for the message that a name is still in use.
    struct Live {
        std::uint16_t slot;
        int line;
    };

    // Empty until picture() fills it, since the builder needs either the size or the plain form to
    // be constructed.
    std::optional<MetafileBuilder> builder_;
    std::map<std::string, Live> live_;
    std::map<std::string, int> deleted_;  // name -> line of its deletion, for clearer messages
};

}  // namespace

std::vector<std::uint8_t> compile_description(std::string_view text) {
    // A fresh compiler for each call means that no names or records carry over between
    // descriptions.
    return Compiler().compile(text);
}

// Expects the arguments without the program's name. Returns 0 when the file is written, 1 for a
// failure or a faulty description and 2 for a wrong number of arguments.
int run(std::span<const std::string> args, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: wmfgen DESCRIPTION.txt OUT.wmf\n";
        return 2;
    }
    const std::string& in_path = args[0];
    const std::string& out_path = args[1];
    // Binary mode leaves the bytes as they are, so text in strings keeps its encoding and error
    // columns match the file.
    std::ifstream in(in_path, std::ios::binary);
    if (!in) {
        err << "wmfgen: cannot read " << in_path << "\n";
        return 1;
    }
    // The braces keep this from being parsed as the declaration of a function.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::uint8_t> bytes;
    try {
        // Compiling finishes before the output is opened. Opening truncates, so doing it earlier
        // would destroy an existing file whenever the description has an error.
        bytes = compile_description(text);
    } catch (const DescriptionError& e) {
        err << in_path << ": " << e.what() << "\n";
        return 1;
    }
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only now; the test has to come after it.
    // The same test covers a file that could not be opened, because the stream stays in its failed
    // state.
    out.close();
    if (!out) {
        err << "wmfgen: cannot write " << out_path << "\n";
        return 1;
    }
    return 0;
}

}  // namespace wmfgen
