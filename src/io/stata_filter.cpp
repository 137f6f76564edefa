// The filter of a Stata file: an expression over the variables, compiled
// once and evaluated for every observation with the variables bound to the
// observation's values. Values are never pasted into the expression text,
// so no data can change what the expression tests.
//
// The language: numbers with ".", strings in '...' or "...", variable names
// (exact, whole words), = <> < > <= >=, + - * / div mod, and or not,
// parentheses, unary minus, and _POS(sought<TAB>searched). From the
// loosest: or, and, not, comparisons, + -, * / div mod, unary minus.
// Numeric, date and date-time variables give their stored number, string
// variables their text. A missing value or a division by zero makes its
// comparison unknown, and an observation whose outcome is unknown does not
// pass.
#include "io/stata_filter.h"

#include "io/stata_obj.h"

#include "core/message_boxes.h"

#include <cmath>
#include <memory>

namespace {

// Compiles a filter text into a tree of nodes and evaluates that tree for each observation. The
// parser reads one token ahead and descends from "or" to single operands, checking operand types
// as it builds, so evaluation needs no type errors, only an unknown outcome. Variables are kept as
// indexes into the name list and read through the bindings at each evaluation, which lets one tree
// serve all observations. ApplyFilter compiles the text, walks the file from First to the end and
// marks the passing observations in isCaseFiltered.
bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

} // namespace

QString SubstituteWholeWords(const QString &text, const QStringList &names,
                             const std::function<QString(int)> &valueOf)
{
    QString result = text;
    for (int v = 0; v < names.size(); ++v) {
        const QString &name = names[v];
        // An empty name would be found at every position.
        if (name.isEmpty())
            continue;
        qsizetype from = 0;
        QString value;
        // The value is fetched at the first real occurrence and then reused, so a name that does
        // not occur costs no read of its variable.
        bool haveValue = false;
        for (;;) {
            const qsizetype at = result.indexOf(name, from, Qt::CaseSensitive);
            if (at < 0)
                break;
            const qsizetype end = at + name.size();
            const bool before = at > 0 && isWordChar(result.at(at - 1));
            const bool after = end < result.size() && isWordChar(result.at(end));
            // With the name "age" in "agegroup age", the hit at 0 is followed by "g" and skipped,
            // and the search resumes at 3; the hit at 9 is replaced.
            if (before || after) {
                from = end;
                continue;
            }
            if (!haveValue) {
                value = valueOf(v);
                haveValue = true;
            }
            result.replace(at, name.size(), value);
            // Continuing behind the inserted value ensures an end even when the value contains the
            // name itself.
            from = at + value.size();
        }
    }
    return result;
}

bool PosCallHolds(const QString &argument)
{
    // Only the first TAB divides; later ones belong to the searched text. Without a TAB the call
    // is false.
    const qsizetype tab = argument.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return false;
    const QString sought = argument.left(tab).toUpper();
    const QString searched = argument.mid(tab + 1).toUpper();
    // An empty sought text is found nowhere.
    return !sought.isEmpty() && searched.contains(sought);
}

namespace {

// The type of a node, known when compiling. At evaluation a Value can also be Unknown, which has
// no counterpart here.
enum class Type { Number, Text, Boolean };

// The outcome of one node. Only the member that matches kind has a meaning, and a default-made
// Value is Unknown.
struct Value
{
    enum Kind { Unknown, Number, Text, Boolean } kind = Unknown;
    double number = 0;
    QString text;
    bool boolean = false;

    static Value ofNumber(double v) { Value r; r.kind = Number; r.number = v; return r; }
    static Value ofText(QString s) { Value r; r.kind = Text; r.text = std::move(s); return r; }
    static Value ofBool(bool b) { Value r; r.kind = Boolean; r.boolean = b; return r; }
};

// One operation of the compiled tree. Binary operators use a and b, Negate and Not only a, and
// Literal, Variable and Pos neither.
struct Node
{
    enum Op { Literal, Variable, Pos, Negate, Not, And, Or, Add, Sub, Mul, Div, IntDiv, Mod,
              Eq, Ne, Lt, Gt, Le, Ge };
    Op op = Literal;
    Type type = Type::Number;
    Value literal;
    // Index into the name list given to compile, and the index handed to the bindings.
    int variable = -1;
    // The text between the parentheses as written; names in it are replaced at evaluation, not
    // when compiling.
    QString posArgument;
    std::unique_ptr<Node> a, b;
};

// Thrown at any point of parsing and caught in compile. It carries no position or reason, so
// callers learn only that the text is not valid.
struct CompileError
{
};

// Recursive descent with one method per level of precedence. Each parse method expects its first
// token in m_tok and leaves there the first token it did not use. The parser keeps references to
// its three arguments, which must outlive it.
class Parser
{
public:
    Parser(const QString &text, const QStringList &names, const std::vector<bool> &isText)
        : m_text(text), m_names(names), m_isText(isText) {}

    std::unique_ptr<Node> parse()
    {
        next();
        auto root = parseOr();
        // Leftover tokens, as in "a = 1 2", and expressions that give no truth value, as "age +
        // 1", are refused.
        if (m_tok.kind != Tok::End || root->type != Type::Boolean)
            throw CompileError{};
        return root;
    }

private:
    struct Tok
    {
        enum Kind { End, Number, String, Variable, Pos, Op, LParen, RParen } kind = End;
        QString text;   // operator (lower case), string value or _POS argument
        double number = 0;
        int variable = -1;
    };

    // Moves to the next token, or to End when the text is used up.
    void next()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        m_tok = Tok{};
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text.at(m_pos);
        // Tested before words, because "_" is a word character and the call would be read as a
        // name. It must be in capitals with the parenthesis directly after it.
        if (m_text.mid(m_pos, 5) == QLatin1String("_POS(")) {
            // The first ")" ends the call, so the argument cannot contain one.
            const qsizetype close = m_text.indexOf(QLatin1Char(')'), m_pos + 5);
            if (close < 0)
                throw CompileError{};
            m_tok.kind = Tok::Pos;
            m_tok.text = m_text.mid(m_pos + 5, close - m_pos - 5);
            m_pos = close + 1;
            return;
        }
        // A point starts a number only when a digit follows: ".5" is read, a lone "." is refused.
        if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1).isDigit())) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                ++m_pos;
            if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('.')) {
                ++m_pos;
                while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                    ++m_pos;
            }
            bool ok = false;
            m_tok.kind = Tok::Number;
            m_tok.number = m_text.mid(start, m_pos - start).toDouble(&ok);
            // A letter, digit or "_" directly behind a number is an error, so "3abc" and also
            // "1e5" are refused.
            if (!ok || (m_pos < m_text.size() && isWordChar(m_text.at(m_pos))))
                throw CompileError{};
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // The text runs to the next quote of the same kind. There is no escape, but the other
            // kind may stand inside.
            const qsizetype close = m_text.indexOf(c, m_pos + 1);
            if (close < 0)
                throw CompileError{};
            m_tok.kind = Tok::String;
            m_tok.text = m_text.mid(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
            return;
        }
        if (isWordChar(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && isWordChar(m_text.at(m_pos)))
                ++m_pos;
            const QString word = m_text.mid(start, m_pos - start);
            // Variables come before operator words, so one named "mod" hides the operator in that
            // spelling, while "MOD" still divides.
            const int v = static_cast<int>(m_names.indexOf(word));
            if (v >= 0) {
                m_tok.kind = Tok::Variable;
                m_tok.variable = v;
                return;
            }
            const QString lower = word.toLower();
            if (lower == QLatin1String("and") || lower == QLatin1String("or") || lower == QLatin1String("not")
                || lower == QLatin1String("div") || lower == QLatin1String("mod")) {
                m_tok.kind = Tok::Op;
                m_tok.text = lower;
                return;
            }
            throw CompileError{};
        }
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            m_tok.kind = c == QLatin1Char('(') ? Tok::LParen : Tok::RParen;
            ++m_pos;
            return;
        }
        // The two-character operators stand first; otherwise "<=" would be read as "<" followed by
        // "=".
        for (const char *op : {"<=", ">=", "<>", "=", "<", ">", "+", "-", "*", "/"}) {
            const QLatin1String o(op);
            if (m_text.mid(m_pos, o.size()) == o) {
                m_tok.kind = Tok::Op;
                m_tok.text = o;
                m_pos += o.size();
                return;
            }
        }
        throw CompileError{};
    }

    bool isOp(const char *op) const { return m_tok.kind == Tok::Op && m_tok.text == QLatin1String(op); }

    static std::unique_ptr<Node> make(Node::Op op, Type type, std::unique_ptr<Node> a, std::unique_ptr<Node> b = {})
    {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->type = type;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        // Without an "or" the operand passes through with whatever type it has. The levels below
        // do the same, which is why a parenthesis can hold a number, as in "(1 + 2) * 3 = 9".
        while (isOp("or")) {
            next();
            auto right = parseAnd();
            if (left->type != Type::Boolean || right->type != Type::Boolean)
                throw CompileError{};
            left = make(Node::Or, Type::Boolean, std::move(left), std::move(right));
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        // Binds tighter than "or": "a = 1 or b = 1 and c = 1" groups the last two comparisons.
        while (isOp("and")) {
            next();
            auto right = parseNot();
            if (left->type != Type::Boolean || right->type != Type::Boolean)
                throw CompileError{};
            left = make(Node::And, Type::Boolean, std::move(left), std::move(right));
        }
        return left;
    }

    std::unique_ptr<Node> parseNot()
    {
        if (isOp("not")) {
            next();
            // Calls itself, so "not not" is accepted. The operand includes a whole comparison:
            // "not a = 1" negates "a = 1".
            auto operand = parseNot();
            if (operand->type != Type::Boolean)
                throw CompileError{};
            return make(Node::Not, Type::Boolean, std::move(operand));
        }
        return parseComparison();
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto left = parseAdditive();
        static const std::pair<const char *, Node::Op> ops[] = {
            {"=", Node::Eq}, {"<>", Node::Ne}, {"<", Node::Lt}, {">", Node::Gt}, {"<=", Node::Le}, {">=", Node::Ge}};
        // At most one comparison per level: in "a < b < c" the second "<" is left over and refused
        // further up. In parentheses, two truth values can be compared with each other.
        for (const auto &[text, op] : ops) {
            if (isOp(text)) {
                next();
                auto right = parseAdditive();
                if (left->type != right->type)
                    throw CompileError{};
                return make(op, Type::Boolean, std::move(left), std::move(right));
            }
        }
        return left;
    }

    std::unique_ptr<Node> parseAdditive()
    {
        auto left = parseMultiplicative();
        // The loop groups from the left: 10 - 3 - 2 is 5, not 9.
        while (isOp("+") || isOp("-")) {
            const bool plus = isOp("+");
            next();
            auto right = parseMultiplicative();
            // Two texts can be joined by "+" but not subtracted; a number and a text never mix.
            if (left->type != right->type || left->type == Type::Boolean || (!plus && left->type == Type::Text))
                throw CompileError{};
            // Read before the call, since left is moved from in the same argument list and the
            // order of evaluation there is not fixed.
            const Type t = left->type;
            left = make(plus ? Node::Add : Node::Sub, t, std::move(left), std::move(right));
        }
        return left;
    }

    std::unique_ptr<Node> parseMultiplicative()
    {
        auto left = parseUnary();
        // All four operators share one level and group from the left: 7 / 2 * 2 is 7.
        for (;;) {
            Node::Op op;
            if (isOp("*"))
                op = Node::Mul;
            else if (isOp("/"))
                op = Node::Div;
            else if (isOp("div"))
                op = Node::IntDiv;
            else if (isOp("mod"))
                op = Node::Mod;
            else
                return left;
            next();
            auto right = parseUnary();
            if (left->type != Type::Number || right->type != Type::Number)
                throw CompileError{};
            left = make(op, Type::Number, std::move(left), std::move(right));
        }
    }

    std::unique_ptr<Node> parseUnary()
    {
        if (isOp("-")) {
            next();
            // Calls itself, so "2 * -3" and "- -3" are both readable.
            auto operand = parseUnary();
            if (operand->type != Type::Number)
                throw CompileError{};
            return make(Node::Negate, Type::Number, std::move(operand));
        }
        return parsePrimary();
    }

    std::unique_ptr<Node> parsePrimary()
    {
        auto n = std::make_unique<Node>();
        switch (m_tok.kind) {
        case Tok::Number:
            n->op = Node::Literal;
            n->type = Type::Number;
            n->literal = Value::ofNumber(m_tok.number);
            break;
        case Tok::String:
            n->op = Node::Literal;
            n->type = Type::Text;
            n->literal = Value::ofText(m_tok.text);
            break;
        case Tok::Variable:
            n->op = Node::Variable;
            n->variable = m_tok.variable;
            n->type = m_isText[static_cast<std::size_t>(m_tok.variable)] ? Type::Text : Type::Number;
            break;
        case Tok::Pos:
            n->op = Node::Pos;
            n->type = Type::Boolean;
            n->posArgument = m_tok.text;
            break;
        case Tok::LParen: {
            next();
            // Starts again at the loosest level, so parentheses can hold any expression. This
            // branch steps over its own ")" and returns, bypassing the shared next() below.
            auto inner = parseOr();
            if (m_tok.kind != Tok::RParen)
                throw CompileError{};
            next();
            return inner;
        }
        // An operator, a ")" or the end of the text where an operand is due, as in "a =".
        default:
            throw CompileError{};
        }
        next();
        return n;
    }

    const QString &m_text;
    const QStringList &m_names;
    const std::vector<bool> &m_isText;
    qsizetype m_pos = 0;
    Tok m_tok;
};

} // namespace

// What compile leaves for evaluate. A null root means that nothing is compiled.
struct StataFilterExpression::Impl
{
    std::unique_ptr<Node> root;
    QStringList names;
};

StataFilterExpression::StataFilterExpression() : m_impl(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs Impl to be complete, which it is not in the
// header.
StataFilterExpression::~StataFilterExpression() = default;

bool StataFilterExpression::compile(const QString &text, const QStringList &names, const std::vector<bool> &isText)
{
    // Copied because _POS needs the names at evaluation, after the caller's list may be gone;
    // isText is needed only while parsing.
    m_impl->names = names;
    try {
        Parser parser(text, names, isText);
        m_impl->root = parser.parse();
        return true;
    } catch (const CompileError &) {
        // A failed compile also drops an earlier expression, so evaluate then gives nothing
        // instead of the old outcome.
        m_impl->root.reset();
        return false;
    }
}

namespace {

// Computes a node from its operands, bottom up. It relies on the operand types the parser has
// checked and does not test them again.
Value evaluate(const Node &n, const StataFilterExpression::Bindings &bind, const QStringList &names)
{
    switch (n.op) {
    case Node::Literal:
        return n.literal;
    case Node::Variable: {
        // Text is never unknown here: what the binding returns is the value, even when it is
        // empty.
        if (n.type == Type::Text)
            return Value::ofText(bind.text(n.variable));
        const std::optional<double> v = bind.number(n.variable);
        return v ? Value::ofNumber(*v) : Value{};
    }
    case Node::Pos:
        // Numeric variables too are inserted as text here. The outcome is true or false, never
        // unknown.
        return Value::ofBool(PosCallHolds(SubstituteWholeWords(n.posArgument, names, bind.text)));
    case Node::Negate: {
        const Value a = evaluate(*n.a, bind, names);
        return a.kind == Value::Unknown ? a : Value::ofNumber(-a.number);
    }
    case Node::Not: {
        const Value a = evaluate(*n.a, bind, names);
        return a.kind == Value::Unknown ? a : Value::ofBool(!a.boolean);
    }
    // A false side decides even when the other is unknown, and a false left side spares evaluating
    // the right one. With x missing, "x > 5 and 1 = 2" is false, so its negation passes, while "x
    // > 5 and 1 = 1" stays unknown.
    case Node::And: {
        const Value a = evaluate(*n.a, bind, names);
        if (a.kind == Value::Boolean && !a.boolean)
            return a;
        const Value b = evaluate(*n.b, bind, names);
        if (b.kind == Value::Boolean && !b.boolean)
            return b;
        return a.kind == Value::Unknown || b.kind == Value::Unknown ? Value{} : Value::ofBool(true);
    }
    // The mirror of And: a true side decides, otherwise an unknown side makes the whole unknown.
    case Node::Or: {
        const Value a = evaluate(*n.a, bind, names);
        if (a.kind == Value::Boolean && a.boolean)
            return a;
        const Value b = evaluate(*n.b, bind, names);
        if (b.kind == Value::Boolean && b.boolean)
            return b;
        return a.kind == Value::Unknown || b.kind == Value::Unknown ? Value{} : Value::ofBool(false);
    }
    default:
        break;
    }
    const Value a = evaluate(*n.a, bind, names);
    const Value b = evaluate(*n.b, bind, names);
    // Arithmetic and comparisons need both sides, so one unknown operand is enough. This also
    // makes "<>" with a missing value unknown, not true.
    if (a.kind == Value::Unknown || b.kind == Value::Unknown)
        return {};
    switch (n.op) {
    case Node::Add:
        return a.kind == Value::Text ? Value::ofText(a.text + b.text) : Value::ofNumber(a.number + b.number);
    case Node::Sub:
        return Value::ofNumber(a.number - b.number);
    case Node::Mul:
        return Value::ofNumber(a.number * b.number);
    case Node::Div:
        return b.number == 0 ? Value{} : Value::ofNumber(a.number / b.number);
    case Node::IntDiv:
    case Node::Mod: {
        // Integer operators: both sides truncated to whole numbers first.
        const double x = std::trunc(a.number), y = std::trunc(b.number);
        // The zero test follows the truncation, so "5 div 0.5" is unknown as well.
        if (y == 0)
            return {};
        // Truncation is toward zero and the remainder takes the sign of the left side: -7 div 2 is
        // -3 and -7 mod 2 is -1.
        const double q = std::trunc(x / y);
        return Value::ofNumber(n.op == Node::IntDiv ? q : x - q * y);
    }
    default:
        break;
    }
    // One three-way result, negative, zero or positive, serves all six comparisons. Texts compare
    // by character code with case counting, so "B" comes before "a"; false comes before true.
    int c = 0;
    if (a.kind == Value::Text)
        c = a.text.compare(b.text, Qt::CaseSensitive);
    else if (a.kind == Value::Number)
        c = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    else
        c = int(a.boolean) - int(b.boolean);
    switch (n.op) {
    case Node::Eq: return Value::ofBool(c == 0);
    case Node::Ne: return Value::ofBool(c != 0);
    case Node::Lt: return Value::ofBool(c < 0);
    case Node::Gt: return Value::ofBool(c > 0);
    case Node::Le: return Value::ofBool(c <= 0);
    case Node::Ge: return Value::ofBool(c >= 0);
    default: return {};
    }
}

} // namespace

std::optional<bool> StataFilterExpression::evaluate(const Bindings &bindings) const
{
    if (!m_impl->root)
        return std::nullopt;
    // The "::" is needed, because this method's name hides the free function.
    const Value v = ::evaluate(*m_impl->root, bindings, m_impl->names);
    // The parser accepts only a truth value at the root, so anything else here is Unknown.
    if (v.kind != Value::Boolean)
        return std::nullopt;
    return v.boolean;
}

// ---------------------------------------------------------------------------

void TStataObj::ApplyFilter()
{
    // No filter at all: the flags of an earlier one stay but no longer count, as isFiltered is
    // off.
    if (Filter.isEmpty()) {
        isFiltered = false;
        return;
    }
    // Both lists follow varList, so a variable's index in the expression is its index in the
    // object.
    QStringList names;
    std::vector<bool> isText;
    for (const TVarInfo &var : varList) {
        names.append(var.vname);
        isText.push_back(var.VarType == vtString || var.VarType == vtStringL);
    }
    // Off during the walk and set again only when the flags are complete.
    isFiltered = false;
    // Indexed by recordNum, which counts from 1, hence the extra entry: 5 observations need 6, and
    // entry 0 stays false.
    isCaseFiltered.assign(static_cast<std::size_t>(std::max<std::int64_t>(NbRecords, 0)) + 1, false);
    NbRecordFiltered = 0;

    StataFilterExpression expression;
    if (!expression.compile(Filter, names, isText)) {
        ShowErrorMessage(QStringLiteral("Invalid Expression: \"%1\"").arg(Filter));
        // The filter counts as active with no flag set, so an unreadable expression lets no
        // observation pass.
        isFiltered = true;
        return;
    }
    StataFilterExpression::Bindings bindings;
    // The bindings read whatever observation is current, so Next alone moves the expression on.
    // They capture this object and are used only within this call.
    bindings.number = [this](int v) -> std::optional<double> {
        Stored s;
        if (!storedNumber(v, s) || s.missing)
            return std::nullopt;
        return s.value;
    };
    bindings.text = [this](int v) { return ReadVarAsString(v, false); };

    // The walk moves the object's own position and leaves it at the end of the file.
    First();
    while (!StataEof) {
        // An unknown outcome counts as not passing.
        if (expression.evaluate(bindings).value_or(false)) {
            isCaseFiltered[static_cast<std::size_t>(recordNum)] = true;
            ++NbRecordFiltered;
        }
        Next();
    }
    isFiltered = true;
}
