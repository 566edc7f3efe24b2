#pragma once
// The values that pass between the host and the plug-in: the sign-in token
// and the host's answers. Both are of mixed kind, and both test true or
// false the way the host's own language does: any non-empty text is true
// ("0" too), a number is true when it is not 0, no value is false.
#include <QString>

#include <cstdint>
#include <optional>

namespace plinth {

// The sign-in token: a text (the empty text means nobody is signed in), the
// whole number -1 after a failed sign-in, or no value at all.
class Token {
public:
    enum class Kind { None, Text, Failed };

    Token() = default;  // no value
    Token(const QString& text) : kind_(Kind::Text), text_(text) {}  // NOLINT: tokens are texts
    static Token none() { return Token(); }
    static Token failed();  // -1
    static Token fromText(const QString& text) { return Token(text); }

    Kind kind() const { return kind_; }
    bool isNone() const { return kind_ == Kind::None; }
    bool isText() const { return kind_ == Kind::Text; }
    bool isFailed() const { return kind_ == Kind::Failed; }

    // The text; empty unless the token is a text.
    const QString& text() const { return text_; }

    // Text: non-empty; -1: true; no value: false.
    bool truthy() const;
    explicit operator bool() const { return truthy(); }

    // "Nobody signed in": the empty text or no value (a show signs in then).
    bool isEmpty() const { return kind_ == Kind::None || (kind_ == Kind::Text && text_.isEmpty()); }
    // Exactly the empty text (no value and -1 are not).
    bool isEmptyText() const { return kind_ == Kind::Text && text_.isEmpty(); }

    // A form safe for diagnostics: the text masked, "-1" or "None".
    QString masked() const;

    bool operator==(const Token& o) const { return kind_ == o.kind_ && text_ == o.text_; }
    bool operator!=(const Token& o) const { return !(*this == o); }

private:
    Kind kind_ = Kind::None;
    QString text_;
};

// An answer of the host: no value, a boolean, a whole number or a text.
class HostAnswer {
public:
    enum class Kind { None, Bool, Number, Text };

    HostAnswer() = default;  // no value
    static HostAnswer fromBool(bool b);
    static HostAnswer fromNumber(int64_t n);
    static HostAnswer fromText(const QString& text);

    Kind kind() const { return kind_; }
    bool isNone() const { return kind_ == Kind::None; }
    bool isBool() const { return kind_ == Kind::Bool; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isText() const { return kind_ == Kind::Text; }

    // Bool: itself; number: not 0; text: not empty; no value: false.
    bool truthy() const;
    explicit operator bool() const { return truthy(); }

    // The value in numeric comparisons: a boolean as 0 or 1, a number as
    // itself; a text or no value cannot be compared with a number.
    std::optional<int64_t> number() const;
    // The value as a whole-number conversion reads it: number() or a text of
    // decimal digits (blanks and a sign allowed).
    std::optional<int64_t> wholeNumber() const;

    // The text form: "True"/"False", the decimal digits, the text, "None".
    QString text() const;

    bool operator==(const HostAnswer& o) const;
    bool operator!=(const HostAnswer& o) const { return !(*this == o); }

private:
    Kind kind_ = Kind::None;
    int64_t number_ = 0;  // Bool: 0 or 1
    QString text_;
};

// A secret in a form that may be printed or logged: the first two and last
// two characters of a long one around "****", else "****" alone; the empty
// text stays empty.
QString maskSecret(const QString& secret);

}  // namespace plinth
