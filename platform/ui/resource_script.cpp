/*
 * Turns resource-script text into a ResourceScript in one pass. A Lexer splits the bytes into
 * words, numbers and strings with one token of lookahead, and a recursive-descent Parser reads
 * LANGUAGE, STRINGTABLE, MENU and DIALOG blocks from it. Both record only their first fault. The
 * lexer's message, when set, replaces the parser's, and the line reported is that of the token at
 * hand. On any fault, or when no nonzero LANGUAGE was given, the result is nullopt and no partial
 * script is returned.
 */
#include "platform/ui/resource_script.h"

#include <cctype>

namespace platform {
namespace {

enum class Tok { End, Word, Number, String };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // words; string bytes (UTF-8) after escapes
    long long number = 0;
    int line = 1;
};

class Lexer {
  public:
    // Reads the first token at once, so Peek is valid straight after construction. Only a
    // reference to text is kept, so the text must outlive the lexer.
    explicit Lexer(const QByteArray& text) : s_(text) { Advance(); }

    const Token& Peek() const { return tok_; }
    // Returns the current token and scans the next one; a fault found while scanning ahead is
    // reported when the parser next calls Ok.
    Token Take() {
        Token t = tok_;
        Advance();
        return t;
    }
    const std::string& Fault() const { return fault_; }

  private:
    void SkipSpace() {
        for (;;) {
            // Commas count as space, which is what makes them optional between fields.
            while (pos_ < s_.size() && (std::isspace(Byte(pos_)) || s_[pos_] == ',')) {
                if (s_[pos_] == '\n') ++line_;
                ++pos_;
            }
            // A "//" comment runs up to the newline, which the next pass over spaces counts.
            if (pos_ + 1 < s_.size() && s_[pos_] == '/' && s_[pos_ + 1] == '/') {
                while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
                continue;
            }
            return;
        }
    }
    unsigned char Byte(qsizetype i) const { return static_cast<unsigned char>(s_[i]); }

    void Advance() {
        SkipSpace();
        // Resetting first means a fault or the end of input leaves an End token.
        tok_ = Token{};
        tok_.line = line_;
        if (pos_ >= s_.size()) return;
        const unsigned char c = Byte(pos_);
        if (c == '"') {
            ++pos_;
            std::string out;
            for (;;) {
                // A string may not span lines; reaching a newline or the end of input records the
                // fault.
                if (pos_ >= s_.size() || s_[pos_] == '\n') {
                    fault_ = "unterminated string";
                    return;
                }
                char ch = s_[pos_++];
                if (ch == '"') break;
                if (ch == '\\' && pos_ < s_.size()) {
                    const char e = s_[pos_++];
                    ch = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
                }
                out.push_back(ch);
            }
            tok_.kind = Tok::String;
            tok_.text = std::move(out);
            return;
        }
        // A '-' starts a number only when a digit follows it.
        if (std::isdigit(c) || (c == '-' && pos_ + 1 < s_.size() && std::isdigit(Byte(pos_ + 1)))) {
            const qsizetype start = pos_++;
            while (pos_ < s_.size() && std::isalnum(Byte(pos_))) ++pos_;
            bool ok = false;
            // Base 0 lets a 0x prefix read as hexadecimal. A failed conversion records "bad
            // number" but still yields a Number token.
            tok_.number = s_.mid(start, pos_ - start).toLongLong(&ok, 0);
            if (!ok) fault_ = "bad number";
            tok_.kind = Tok::Number;
            return;
        }
        if (std::isalpha(c) || c == '_') {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && (std::isalnum(Byte(pos_)) || s_[pos_] == '_')) ++pos_;
            tok_.kind = Tok::Word;
            tok_.text = s_.mid(start, pos_ - start).toStdString();
            return;
        }
        // The position does not advance and tok_ stays End, so parsing stops here.
        fault_ = std::string("unexpected character '") + static_cast<char>(c) + "'";
    }

    const QByteArray& s_;
    qsizetype pos_ = 0;
    int line_ = 1;
    Token tok_;
    std::string fault_;
};

bool IsControlClass(const std::string& cls) {
    static const std::set<std::string> kClasses = {
        "button", "defbutton", "checkbox", "radio",    "groupbox", "static",
        "edit",   "combo",     "tab",      "listview", "progress", "ipaddress", "icon"};
    return kClasses.count(cls) != 0;
}

// A keyword is a word with no lower-case letter, such as "END", "CONTROL" or "_1"; style words and
// control classes must contain one.
bool IsKeyword(const Token& t) {
    if (t.kind != Tok::Word || t.text.empty()) return false;
    for (char c : t.text) {
        if (std::islower(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

class Parser {
  public:
    Parser(const QByteArray& text, ScriptError* error) : lex_(text), error_(error) {}

    std::optional<ResourceScript> Run() {
        ResourceScript script;
        // Each top-level token must open a block; anything else fails and ends the loop.
        while (Ok() && lex_.Peek().kind != Tok::End) {
            const Token t = lex_.Take();
            if (IsWord(t, "LANGUAGE")) {
                script.language = static_cast<int>(Number("language identifier"));
            } else if (IsWord(t, "STRINGTABLE")) {
                StringTable(script);
            } else if (IsWord(t, "MENU")) {
                MenuTemplate menu;
                menu.id = static_cast<int>(Number("menu identifier"));
                Expect("BEGIN");
                menu.items = MenuItems();
                // A repeated identifier keeps the first menu and fails the parse.
                if (!script.menus.emplace(menu.id, std::move(menu)).second)
                    Fail(t, "duplicate menu");
            } else if (IsWord(t, "DIALOG")) {
                DialogTemplate dialog = Dialog();
                // Dialog may return a partial template after a fault, so it is stored only while
                // the parse is still Ok.
                if (Ok() && !script.dialogs.emplace(dialog.id, std::move(dialog)).second) {
                    Fail(t, "duplicate dialog");
                }
            } else {
                Fail(t, "expected LANGUAGE, STRINGTABLE, MENU or DIALOG");
            }
        }
        if (!Ok()) return std::nullopt;
        // LANGUAGE is required and must not be 0, the value that means unset.
        if (script.language == 0) {
            Fail(lex_.Peek(), "missing LANGUAGE");
            return std::nullopt;
        }
        return script;
    }

  private:
    bool Ok() {
        // Lexer faults surface here, at the token the lexer stopped on.
        if (!failed_ && !lex_.Fault().empty()) Fail(lex_.Peek(), lex_.Fault());
        return !failed_;
    }
    void Fail(const Token& at, const std::string& what) {
        // Only the first fault counts; later ones, which often follow from it, are ignored.
        if (failed_) return;
        failed_ = true;
        // A fault of the lexer explains the parser's complaint that follows from it.
        if (error_) *error_ = {at.line, lex_.Fault().empty() ? what : lex_.Fault()};
    }
    static bool IsWord(const Token& t, const char* w) { return t.kind == Tok::Word && t.text == w; }

    void Expect(const char* word) {
        const Token t = lex_.Take();
        if (!IsWord(t, word)) Fail(t, std::string("expected ") + word);
    }
    // The token's number is returned even on a fault; the loops stop at their next Ok check.
    long long Number(const char* what) {
        const Token t = lex_.Take();
        if (t.kind != Tok::Number) Fail(t, std::string("expected ") + what);
        return t.number;
    }
    QString String(const char* what) {
        const Token t = lex_.Take();
        if (t.kind != Tok::String) Fail(t, std::string("expected ") + what);
        return QString::fromUtf8(t.text);
    }
    std::set<std::string> StyleWords() {
        std::set<std::string> words;
        // Style words run until a keyword, a non-word or the end of input, for example "group
        // tabstop" before the next CONTROL.
        while (Ok() && lex_.Peek().kind == Tok::Word && !IsKeyword(lex_.Peek())) {
            words.insert(lex_.Take().text);
        }
        return words;
    }
    QRect Rect() {
        // Fields come in x, y, width, height order, in dialog units.
        const int x = static_cast<int>(Number("x"));
        const int y = static_cast<int>(Number("y"));
        const int w = static_cast<int>(Number("width"));
        const int h = static_cast<int>(Number("height"));
        return QRect(x, y, w, h);
    }

    void StringTable(ResourceScript& script) {
        Expect("BEGIN");
        while (Ok()) {
            const Token t = lex_.Take();
            // END closes the table; each entry is an identifier followed by its string.
            if (IsWord(t, "END")) return;
            if (t.kind != Tok::Number) {
                Fail(t, "expected string identifier or END");
                return;
            }
            const QString text = String("string text");
            if (!script.strings.emplace(static_cast<int>(t.number), text).second) {
                Fail(t, "duplicate string identifier");
            }
        }
    }

    std::vector<MenuItemTemplate> MenuItems() {
        std::vector<MenuItemTemplate> items;
        while (Ok()) {
            const Token t = lex_.Take();
            if (IsWord(t, "END")) return items;
            MenuItemTemplate item;
            // A popup's nested BEGIN ... END is read by a recursive call, so menus can nest to any
            // depth.
            if (IsWord(t, "POPUP")) {
                item.popup = true;
                item.text = String("popup text");
                item.styles = StyleWords();
                Expect("BEGIN");
                item.children = MenuItems();
            } else if (IsWord(t, "MENUITEM")) {
                // SEPARATOR takes no identifier or text, and the item keeps id 0.
                if (IsWord(lex_.Peek(), "SEPARATOR")) {
                    lex_.Take();
                    item.separator = true;
                } else {
                    item.id = static_cast<int>(Number("menu item identifier"));
                    item.text = String("menu item text");
                    item.styles = StyleWords();
                }
            } else {
                Fail(t, "expected POPUP, MENUITEM or END");
                // break rather than return: the items read so far are returned, but the parse has
                // already failed.
                break;
            }
            items.push_back(std::move(item));
        }
        return items;
    }

    DialogTemplate Dialog() {
        DialogTemplate d;
        d.id = static_cast<int>(Number("dialog identifier"));
        d.rect = Rect();
        while (Ok()) {
            const Token t = lex_.Take();
            if (IsWord(t, "STYLE")) {
                d.styles = StyleWords();
            } else if (IsWord(t, "CAPTION")) {
                d.caption = String("caption");
            } else if (IsWord(t, "FONT")) {
                d.fontPoints = static_cast<int>(Number("font size"));
                d.fontFace = String("font face");
            } else if (IsWord(t, "MENU")) {
                d.menuId = static_cast<int>(Number("menu identifier"));
            } else if (IsWord(t, "BEGIN")) {
                Controls(d);
                return d;
            } else {
                Fail(t, "expected STYLE, CAPTION, FONT, MENU or BEGIN");
            }
        }
        return d;
    }

    void Controls(DialogTemplate& d) {
        while (Ok()) {
            const Token t = lex_.Take();
            if (IsWord(t, "END")) return;
            if (IsWord(t, "ITEMS")) {
                // ITEMS adds strings to the most recent CONTROL, and may appear more than once for
                // the same control.
                if (d.controls.empty()) {
                    Fail(t, "ITEMS before any CONTROL");
                    return;
                }
                while (Ok() && lex_.Peek().kind == Tok::String) {
                    d.controls.back().items << String("item");
                }
                continue;
            }
            if (!IsWord(t, "CONTROL")) {
                Fail(t, "expected CONTROL, ITEMS or END");
                return;
            }
            ControlTemplate c;
            const Token cls = lex_.Take();
            // The class must be a lower-case word from IsControlClass's list.
            if (cls.kind != Tok::Word || IsKeyword(cls)) {
                Fail(cls, "expected control class");
                return;
            }
            c.cls = cls.text;
            if (!IsControlClass(c.cls)) {
                Fail(cls, "unknown control class " + c.cls);
                return;
            }
            c.id = static_cast<int>(Number("control identifier"));
            c.text = String("control text");
            c.rect = Rect();
            c.styles = StyleWords();
            // Negative identifiers, such as the default -1, may repeat; any other identifier must
            // be unique in the dialog.
            if (c.id >= 0) {
                for (const ControlTemplate& other : d.controls) {
                    if (other.id == c.id) Fail(t, "duplicate control identifier");
                }
            }
            d.controls.push_back(std::move(c));
        }
    }

    Lexer lex_;
    ScriptError* error_;
    bool failed_ = false;
};

}  // namespace

// Each call parses with fresh state; error is written only on failure, and only when it is not
// null.
std::optional<ResourceScript> ParseResourceScript(const QByteArray& text, ScriptError* error) {
    return Parser(text, error).Run();
}

}  // namespace platform
