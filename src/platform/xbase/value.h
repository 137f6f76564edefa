#pragma once
// A typed value of a field or an expression: NULL, logical, number, date
// (a day number, with the time as a fraction for date-time fields) or text
// (UTF-8; raw bytes for binary fields).
#include <string>
#include <utility>

namespace xbase {

class Value
{
public:
    enum class Type { Null, Logical, Number, Date, String };

    Value() = default;
    static Value logical(bool b) { return Value(Type::Logical, b ? 1 : 0); }
    static Value number(double x) { return Value(Type::Number, x); }
    static Value date(double dayNumber) { return Value(Type::Date, dayNumber); }
    static Value string(std::string text)
    {
        Value v(Type::String, 0);
        v.m_text = std::move(text);
        return v;
    }

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool asLogical() const { return m_number != 0; }
    double asNumber() const { return m_number; }
    double asDate() const { return m_number; }
    const std::string &asString() const { return m_text; }

    bool operator==(const Value &o) const
    {
        return m_type == o.m_type && m_number == o.m_number && m_text == o.m_text;
    }

private:
    Value(Type t, double x) : m_type(t), m_number(x) {}
    Type m_type = Type::Null;
    double m_number = 0;
    std::string m_text;
};

} // namespace xbase
