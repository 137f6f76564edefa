#pragma once
// The expression of TStataObj::ApplyFilter, compiled once and evaluated for
// each observation with the variables bound to its values (see
// stata_filter.cpp for the language).
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class StataFilterExpression
{
public:
    // What an evaluation reads of the observation: a numeric variable's
    // number (nothing when missing) and a variable's text.
    struct Bindings
    {
        std::function<std::optional<double>(int)> number;
        std::function<QString(int)> text;
    };

    StataFilterExpression();
    ~StataFilterExpression();

    // False when the text is no readable expression of a truth value over
    // these variables (names exact, in file order; isText marks strings).
    bool compile(const QString &text, const QStringList &names, const std::vector<bool> &isText);
    // The outcome, or nothing when it is unknown (a missing value, a
    // division by zero) or nothing was compiled.
    std::optional<bool> evaluate(const Bindings &bindings) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Replaces every whole-word occurrence of each name (in list order, exact
// case) by valueOf(index): the character before and after an occurrence is
// no letter A-Z or a-z, digit or "_". The search goes on after the inserted
// value.
QString SubstituteWholeWords(const QString &text, const QStringList &names,
                             const std::function<QString(int)> &valueOf);

// The outcome of _POS(argument): the argument splits at its first TAB into
// a sought and a searched text; true when the sought text occurs in the
// searched one, without regard to case.
bool PosCallHolds(const QString &argument);
