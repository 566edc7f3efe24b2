/*
 * Implements the two mixed-kind values as a kind tag plus storage fields: the factories set the
 * tag and the field it uses and leave the rest at its default, and the readers switch on the tag.
 * Truth tests, comparison and text forms depend on that pairing.
 */
#include "hostvalue.h"

#include "pytext.h"

namespace plinth {

// text_ stays empty, so text() cannot tell this token from an empty one; only the kind does.
Token Token::failed() {
    Token t;
    t.kind_ = Kind::Failed;
    return t;
}

bool Token::truthy() const {
    switch (kind_) {
    case Kind::Text:
        return !text_.isEmpty();
    // True like the number -1, so a passed truth test does not mean that somebody is signed in;
    // isFailed() tells the two apart.
    case Kind::Failed:
        return true;
    case Kind::None:
        break;
    }
    return false;
}

QString Token::masked() const {
    switch (kind_) {
    case Kind::Text:
        return maskSecret(text_);
    case Kind::Failed:
        return QStringLiteral("-1");
    case Kind::None:
        break;
    }
    return QStringLiteral("None");
}

HostAnswer HostAnswer::fromBool(bool b) {
    HostAnswer a;
    a.kind_ = Kind::Bool;
    // Kept as 0 or 1 in the number field, so truthy() and number() can treat booleans and numbers
    // alike.
    a.number_ = b ? 1 : 0;
    return a;
}

HostAnswer HostAnswer::fromNumber(int64_t n) {
    HostAnswer a;
    a.kind_ = Kind::Number;
    a.number_ = n;
    return a;
}

HostAnswer HostAnswer::fromText(const QString& text) {
    HostAnswer a;
    a.kind_ = Kind::Text;
    a.text_ = text;
    return a;
}

bool HostAnswer::truthy() const {
    switch (kind_) {
    case Kind::Bool:
    case Kind::Number:
        return number_ != 0;
    case Kind::Text:
        return !text_.isEmpty();
    case Kind::None:
        break;
    }
    return false;
}

std::optional<int64_t> HostAnswer::number() const {
    if (kind_ == Kind::Bool || kind_ == Kind::Number)
        return number_;
    return std::nullopt;
}

// Unlike number(), this also reads texts: the text "12" gives 12 here and nothing there. No value
// gives nothing in both.
std::optional<int64_t> HostAnswer::wholeNumber() const {
    if (kind_ == Kind::Text)
        return common::parseInt(text_);
    return number();
}

QString HostAnswer::text() const {
    switch (kind_) {
    case Kind::Bool:
        return number_ ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Number:
        return QString::number(qlonglong(number_));
    case Kind::Text:
        return text_;
    case Kind::None:
        break;
    }
    return QStringLiteral("None");
}

// The kind counts as well, so the boolean true differs from the number 1, and the number 1 from
// the text "1".
bool HostAnswer::operator==(const HostAnswer& o) const {
    return kind_ == o.kind_ && number_ == o.number_ && text_ == o.text_;
}

QString maskSecret(const QString& secret) {
    if (secret.isEmpty())
        return QString();
    // Below 12 characters the four shown ones would be too large a share. At 12, "abcdefghijkl"
    // becomes "ab****kl"; the four stars are fixed and do not tell the length.
    if (secret.size() < 12)
        return QStringLiteral("****");
    return secret.left(2) + QStringLiteral("****") + secret.right(2);
}

}  // namespace plinth
