#include "jsontext.h"

#include "numtext.h"
#include <cmath>

namespace common {

static void appendString(QString& out, const QString& text) {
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
            if (c < 0x20 || c > 0x7E)
                out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
            else
                out += qc;
        }
    }
    out += QLatin1Char('"');
}

static void appendValue(QString& out, const nlohmann::ordered_json& v) {
    using T = nlohmann::ordered_json::value_t;
    switch (v.type()) {
    case T::null: out += QLatin1String("null"); break;
    case T::boolean: out += v.get<bool>() ? QLatin1String("true") : QLatin1String("false"); break;
    case T::number_integer: out += QString::number(qlonglong(v.get<int64_t>())); break;
    case T::number_unsigned: out += QString::number(qulonglong(v.get<uint64_t>())); break;
    case T::number_float: {
        const double d = v.get<double>();
        if (std::isnan(d))
            out += QLatin1String("NaN");
        else if (std::isinf(d))
            out += d < 0 ? QLatin1String("-Infinity") : QLatin1String("Infinity");
        else
            out += floatText(d);
        break;
    }
    case T::string: appendString(out, QString::fromStdString(v.get<std::string>())); break;
    case T::array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const auto& item : v) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            appendValue(out, item);
        }
        out += QLatin1Char(']');
        break;
    }
    case T::object: {
        out += QLatin1Char('{');
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            appendString(out, QString::fromStdString(it.key()));
            out += QLatin1String(": ");
            appendValue(out, it.value());
        }
        out += QLatin1Char('}');
        break;
    }
    default: out += QLatin1String("null"); break;  // binary and discarded values have no JSON text
    }
}

QString asciiJson(const nlohmann::ordered_json& value) {
    QString out;
    appendValue(out, value);
    return out;
}

QString asciiJsonString(const QString& text) {
    QString out;
    appendString(out, text);
    return out;
}

}  // namespace common
