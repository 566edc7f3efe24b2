/*
 * Writes a JSON value as text, on one line in ASCII or indented with its characters kept.
 * appendValue walks the value recursively and appends to one shared string, with depth counting
 * the open containers. Strings and keys both go through appendString, so they are escaped alike.
 * asciiJsonString calls it directly, without a Style.
 */
#include "jsontext.h"

#include "numtext.h"
#include "textfile.h"
#include <cmath>

namespace common {

namespace {
struct Style {
    // 0 still breaks lines, only without blanks in front of them.
    int indent = -1;  // below 0: all on one line
    bool ascii = true;
};
}  // namespace

static void appendString(QString& out, const QString& text, bool ascii) {
    out += QLatin1Char('"');
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();  // UTF-16 code units: pairs come out as pairs
        switch (c) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (c < 0x20 || (ascii && c > 0x7E))
                out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
            else
                out += qc;
        }
    }
    out += QLatin1Char('"');
}

static QString utf8(const std::string& text) { return utf8Text(text.data(), qint64(text.size())); }

static void newline(QString& out, const Style& s, int depth) {
    out += QLatin1Char('\n');
    out += QString(s.indent * depth, QLatin1Char(' '));
}

static void appendValue(QString& out, const nlohmann::ordered_json& v, const Style& s, int depth) {
    using T = nlohmann::ordered_json::value_t;
    switch (v.type()) {
    case T::null: out += QLatin1String("null"); break;
    case T::boolean: out += v.get<bool>() ? QLatin1String("true") : QLatin1String("false"); break;
    case T::number_integer: out += QString::number(qlonglong(v.get<int64_t>())); break;
    // Kept apart from the signed case, since a value above 2^63 - 1 would come out negative if it
    // were read as int64_t.
    case T::number_unsigned: out += QString::number(qulonglong(v.get<uint64_t>())); break;
    case T::number_float: {
        const double d = v.get<double>();
        // These have to be caught before floatText, which would write "nan" and "inf". The words
        // used here are not standard JSON, so a strict parser refuses them.
        if (std::isnan(d))
            out += QLatin1String("NaN");
        else if (std::isinf(d))
            out += d < 0 ? QLatin1String("-Infinity") : QLatin1String("Infinity");
        else
            out += floatText(d);
        break;
    }
    case T::string: appendString(out, utf8(v.get_ref<const std::string&>()), s.ascii); break;
    case T::array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const auto& item : v) {
            // The indented form takes a bare comma because a line break follows, which avoids a
            // trailing blank on the line.
            if (!first)
                out += s.indent < 0 ? QLatin1String(", ") : QLatin1String(",");
            first = false;
            if (s.indent >= 0)
                newline(out, s, depth + 1);
            appendValue(out, item, s, depth + 1);
        }
        // The closing bracket gets its own line, at the container's own depth, only if something
        // was written inside. With indent 2, {"a": [1]} puts "a" after 2 blanks, 1 after 4 and "]"
        // after 2, while an empty array stays "[]".
        if (s.indent >= 0 && !v.empty())
            newline(out, s, depth);
        out += QLatin1Char(']');
        break;
    }
    case T::object: {
        out += QLatin1Char('{');
        bool first = true;
        // ordered_json iterates in insertion order, so members come out as they were added and not
        // sorted by key.
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first)
                out += s.indent < 0 ? QLatin1String(", ") : QLatin1String(",");
            first = false;
            if (s.indent >= 0)
                newline(out, s, depth + 1);
            appendString(out, utf8(it.key()), s.ascii);
            out += QLatin1String(": ");
            appendValue(out, it.value(), s, depth + 1);
        }
        if (s.indent >= 0 && !v.empty())
            newline(out, s, depth);
        out += QLatin1Char('}');
        break;
    }
    default: out += QLatin1String("null"); break;  // binary and discarded values have no JSON text
    }
}

QString asciiJson(const nlohmann::ordered_json& value) {
    QString out;
    appendValue(out, value, Style{}, 0);
    return out;
}

QString asciiJsonString(const QString& text) {
    QString out;
    appendString(out, text, true);
    return out;
}

QString indentedJson(const nlohmann::ordered_json& value, int indent) {
    QString out;
    appendValue(out, value, Style{indent, false}, 0);
    return out;
}

}  // namespace common
