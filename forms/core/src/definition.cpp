#include "forms/definition.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "forms/errors.h"
#include "forms/kind.h"

namespace forms {
namespace {

constexpr int max_depth = 16;
constexpr std::size_t max_name_length = 40;

struct Token {
    enum class Type { Word, Number, String, Colon, Open, Close, End };
    Type type = Type::End;
    std::string text;  // the word, the number as written, or the decoded string
    int line = 1;
    int column = 1;
};

std::string show(const Token& token) {
    switch (token.type) {
        case Token::Type::Word:
        case Token::Type::Number:
            return "'" + token.text + "'";
        case Token::Type::String:
            return "a string";
        case Token::Type::Colon:
            return "':'";
        case Token::Type::Open:
            return "'{'";
        case Token::Type::Close:
            return "'}'";
        case Token::Type::End:
            return "the end of the text";
    }
    return "?";
}

class Lexer {
  public:
    Lexer(std::string_view text, const std::string& source) : text_(text), source_(source) {}

    Token next() {
        skip_space();
        Token token;
        token.line = line_;
        token.column = column_;
        if (pos_ >= text_.size()) return token;
        const char c = text_[pos_];
        if (c == ':' || c == '{' || c == '}') {
            token.type = c == ':'   ? Token::Type::Colon
                         : c == '{' ? Token::Type::Open
                                    : Token::Type::Close;
            advance();
            return token;
        }
        if (c == '"') return string(token);
        if (is_digit(c) || c == '-' || c == '+' || c == '.') return number(token);
        if (is_word_start(c)) {
            token.type = Token::Type::Word;
            while (pos_ < text_.size() && is_word(text_[pos_])) token.text += advance();
            return token;
        }
        fail(token, std::string("unexpected character ") + quote_char(c));
    }

    [[noreturn]] void fail(const Token& at, const std::string& what) const {
        throw DefinitionError(source_, at.line, at.column, what);
    }

  private:
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    static bool is_word_start(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    static bool is_word(char c) { return is_word_start(c) || is_digit(c); }
    static std::string quote_char(char c) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
        static const char hex[] = "0123456789ABCDEF";
        return std::string("0x") + hex[u >> 4] + hex[u & 15];
    }

    char advance() {
        const char c = text_[pos_++];
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        return c;
    }

    void skip_space() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                advance();
            } else if (c == '#') {
                while (pos_ < text_.size() && text_[pos_] != '\n') advance();
            } else {
                break;
            }
        }
    }

    Token string(Token token) {
        token.type = Token::Type::String;
        advance();
        while (true) {
            if (pos_ >= text_.size() || text_[pos_] == '\n') {
                fail(token, "this string has no closing '\"'");
            }
            const char c = advance();
            if (c == '"') return token;
            if (c == '\\') {
                if (pos_ >= text_.size()) fail(token, "this string has no closing '\"'");
                const char escaped = advance();
                if (escaped != '"' && escaped != '\\') {
                    Token at{Token::Type::String, "", line_, column_ - 2};
                    fail(at, std::string("unknown escape \\") + quote_char(escaped) +
                                 " (only \\\" and \\\\ are known)");
                }
                token.text += escaped;
            } else {
                token.text += c;
            }
        }
    }

    Token number(Token token) {
        token.type = Token::Type::Number;
        while (pos_ < text_.size() && (is_word(text_[pos_]) || text_[pos_] == '.' ||
                                       text_[pos_] == '-' || text_[pos_] == '+')) {
            token.text += advance();
        }
        return token;
    }

    std::string_view text_;
    const std::string& source_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

class Reader {
  public:
    Reader(std::string_view text, const std::string& source) : lexer_(text, source) { next(); }

    FormDefinition read() {
        FormDefinition definition;
        definition.window = control(nullptr, 0);
        if (definition.window.kind != Kind::Form) {
            lexer_.fail(first_, "the definition must start with a Form, not a " +
                                    std::string(kind_name(definition.window.kind)));
        }
        if (token_.type != Token::Type::End) {
            fail_expected("the end of the text after the form's closing '}'");
        }
        return definition;
    }

  private:
    void next() {
        if (ahead_) {
            token_ = *ahead_;
            ahead_.reset();
        } else {
            token_ = lexer_.next();
        }
    }
    const Token& peek() {
        if (!ahead_) ahead_ = lexer_.next();
        return *ahead_;
    }

    [[noreturn]] void fail_expected(const std::string& what) const {
        lexer_.fail(token_, "expected " + what + ", found " + show(token_));
    }

    Token expect(Token::Type type, const std::string& what) {
        if (token_.type != type) fail_expected(what);
        Token taken = token_;
        next();
        return taken;
    }

    ControlDefinition control(const ControlDefinition* container, int depth) {
        if (depth > max_depth) lexer_.fail(token_, "controls are nested too deeply");
        const Token kind_token = expect(Token::Type::Word, "a control kind");
        if (depth == 0) first_ = kind_token;
        const auto kind = kind_from_name(kind_token.text);
        if (!kind) lexer_.fail(kind_token, "unknown control kind '" + kind_token.text + "'");
        if (container && !can_contain(container->kind)) {
            lexer_.fail(kind_token, "a " + std::string(kind_name(container->kind)) + " (" +
                                        container->name + ") cannot contain controls");
        }
        if (container && *kind == Kind::Form) {
            lexer_.fail(kind_token, "a Form cannot be placed inside another control");
        }
        const Token name = expect(Token::Type::Word, "the name of the " + kind_token.text);
        if (name.text.size() > max_name_length) {
            lexer_.fail(name, "the name '" + name.text + "' is longer than " +
                                  std::to_string(max_name_length) + " characters");
        }
        if (const auto seen = names_.find(name.text); seen != names_.end()) {
            lexer_.fail(name, "the name '" + name.text + "' is already used on line " +
                                  std::to_string(seen->second));
        }
        names_.emplace(name.text, name.line);

        ControlDefinition result;
        result.kind = *kind;
        result.name = name.text;
        result.line = kind_token.line;
        result.column = kind_token.column;
        expect(Token::Type::Open, "'{' to open " + name.text);
        std::set<Prop> given;
        while (token_.type != Token::Type::Close) {
            if (token_.type != Token::Type::Word) fail_expected("a property, a control or '}'");
            const Token word = token_;
            if (peek().type == Token::Type::Colon) {
                next();
                next();
                property(result, word, given);
            } else if (peek().type == Token::Type::Word) {
                result.children.push_back(control(&result, depth + 1));
            } else {
                next();
                fail_expected("':' after the property " + word.text +
                              ", or a name after the control kind " + word.text);
            }
        }
        const Token close = token_;
        next();
        finish(result, close);
        return result;
    }

    void property(ControlDefinition& owner, const Token& word, std::set<Prop>& given) {
        const auto prop = prop_from_name(word.text);
        const PropertyInfo* info = prop ? find_property(owner.kind, *prop) : nullptr;
        if (!info || !info->in_definition) {
            lexer_.fail(word, "a " + std::string(kind_name(owner.kind)) + " has no property '" +
                                  word.text + "'");
        }
        if (!given.insert(*prop).second) {
            lexer_.fail(word, word.text + " is given twice for " + owner.name);
        }
        const Token at = token_;
        Value value = parse_value(*info, word.text);
        if (*prop == Prop::TabIndex) {
            const Integer index = std::get<Integer>(value);
            if (const auto used = tab_indices_.find(index); used != tab_indices_.end()) {
                lexer_.fail(at, "TabIndex " + std::to_string(index) + " is already used by " +
                                    used->second);
            }
            tab_indices_.emplace(index, owner.name);
        }
        owner.properties.emplace_back(*prop, std::move(value));
    }

    void finish(const ControlDefinition& control, const Token& close) {
        const ControlKind& kind = control_kind(control.kind);
        if (kind.property(Prop::TabIndex) && !control.find(Prop::TabIndex)) {
            lexer_.fail(close, control.name + " needs a TabIndex");
        }
        if (const auto wrong = kind.check(control))
            lexer_.fail(close, control.name + ": " + *wrong);
    }

    Value parse_value(const PropertyInfo& info, const std::string& name) {
        switch (info.type) {
            case Type::Integer:
            case Type::Long:
            case Type::Colour:
            case Type::Single:
                return number_value(info, name);
            case Type::Boolean: {
                const Token word = expect(Token::Type::Word, name + " as True or False");
                if (word.text == "True") return True;
                if (word.text == "False") return False;
                lexer_.fail(word,
                            "expected True or False for " + name + ", found '" + word.text + "'");
            }
            case Type::String:
                return expect(Token::Type::String, name + " as a string").text;
            case Type::Picture: {
                const Token asset = expect(Token::Type::String, name + " as an asset name");
                if (asset.text.empty()) lexer_.fail(asset, "the picture's asset name is empty");
                return Picture{asset.text};
            }
            case Type::Font:
                return font_value();
        }
        fail_expected("a value");
    }

    double number(const std::string& what) {
        const Token token = expect(Token::Type::Number, what);
        const std::string& text = token.text;
        double value = 0;
        std::from_chars_result result{};
        const bool negative = !text.empty() && text[0] == '-';
        const std::size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
        const std::string_view body = std::string_view(text).substr(start);
        if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
            std::uint64_t hex = 0;
            result = std::from_chars(body.data() + 2, body.data() + body.size(), hex, 16);
            if (result.ec == std::errc() && hex > 0xFFFFFFFFull)
                result.ec = std::errc::result_out_of_range;
            value = static_cast<double>(hex);
        } else if (const std::optional<double> read = decimal(body)) {
            value = *read;
            result.ptr = body.data() + body.size();
        } else {
            result.ec = std::errc::invalid_argument;
        }
        if (body.empty() || result.ec != std::errc() || result.ptr != body.data() + body.size() ||
            !std::isfinite(value)) {
            lexer_.fail(token, "'" + text + "' is not a number");
        }
        last_number_ = token;
        return negative ? -value : value;
    }

    Value number_value(const PropertyInfo& info, const std::string& name) {
        const double value = number(name + " as a number");
        const bool whole = value == std::floor(value);
        if (info.type != Type::Single && !whole) {
            lexer_.fail(last_number_, name + " takes a whole number, not " + last_number_.text);
        }
        if (value < info.min || value > info.max) {
            lexer_.fail(last_number_,
                        name + " " + last_number_.text + " lies outside " + range(info));
        }
        switch (info.type) {
            case Type::Integer:
                return static_cast<Integer>(value);
            case Type::Long:
                return static_cast<Long>(value);
            case Type::Colour:
                return Colour{static_cast<std::uint32_t>(value)};
            default:
                return static_cast<Single>(value);
        }
    }

    static std::string range(const PropertyInfo& info) {
        if (info.type == Type::Colour) return "0x00000000..0x00FFFFFF";
        const auto text = [](double v) {
            const auto whole = static_cast<long long>(v);
            return std::to_string(whole);
        };
        return text(info.min) + ".." + text(info.max);
    }

    Font font_value() {
        const Token open = expect(Token::Type::Open, "'{' to open a font record");
        Font font;
        font.face.clear();
        std::set<std::string> seen;
        const auto whole = [&](const std::string& field, double lo, double hi) {
            const double v = number(field + " as a number");
            if (v != std::floor(v) || v < lo || v > hi) {
                lexer_.fail(last_number_, "font " + field + " " + last_number_.text +
                                              " is not a whole number in " +
                                              std::to_string(static_cast<long long>(lo)) + ".." +
                                              std::to_string(static_cast<long long>(hi)));
            }
            return v;
        };
        const auto flag = [&](const std::string& field) {
            const Token word = expect(Token::Type::Word, "font " + field + " as True or False");
            if (word.text != "True" && word.text != "False") {
                lexer_.fail(word, "expected True or False for font " + field);
            }
            return word.text == "True";
        };
        while (token_.type != Token::Type::Close) {
            const Token field = expect(Token::Type::Word, "a font field or '}'");
            expect(Token::Type::Colon, "':' after " + field.text);
            if (!seen.insert(field.text).second) {
                lexer_.fail(field, "font field " + field.text + " is given twice");
            }
            if (field.text == "Face") {
                font.face = expect(Token::Type::String, "the face name as a string").text;
            } else if (field.text == "Size") {
                font.size = static_cast<Long>(whole("Size", 1, 20000000));
            } else if (field.text == "Weight") {
                font.weight = static_cast<Integer>(whole("Weight", 1, 1000));
            } else if (field.text == "Italic") {
                font.italic = flag("Italic");
            } else if (field.text == "Underline") {
                font.underline = flag("Underline");
            } else if (field.text == "Strikethrough") {
                font.strikethrough = flag("Strikethrough");
            } else if (field.text == "Charset") {
                font.charset = static_cast<Integer>(whole("Charset", 0, 255));
            } else {
                lexer_.fail(field, "a font has no field '" + field.text +
                                       "' (Face, Size, Weight, Italic, Underline, "
                                       "Strikethrough, Charset)");
            }
        }
        if (font.face.empty() || !seen.contains("Size")) {
            lexer_.fail(open, "a font needs at least a Face and a Size");
        }
        next();
        return font;
    }

    Lexer lexer_;
    Token token_;
    Token first_;
    Token last_number_;
    std::optional<Token> ahead_;
    std::map<std::string, int> names_;
    std::map<Integer, std::string> tab_indices_;
};

void collect(const ControlDefinition& control, std::vector<const ControlDefinition*>& out) {
    for (const auto& child : control.children) {
        out.push_back(&child);
        collect(child, out);
    }
}

}  // namespace

const Value* ControlDefinition::find(Prop wanted) const {
    for (const auto& [prop, value] : properties) {
        if (prop == wanted) return &value;
    }
    return nullptr;
}

const Value& ControlDefinition::value_or(const PropertyInfo& info) const {
    const Value* given = find(info.prop);
    return given ? *given : info.default_value;
}

std::vector<const ControlDefinition*> FormDefinition::controls() const {
    std::vector<const ControlDefinition*> out;
    collect(window, out);
    return out;
}

FormDefinition read_definition(std::string_view text, const std::string& source) {
    return Reader(text, source).read();
}

}  // namespace forms
