// Lexer, parser and operators of the expression language.
#include "platform/xbase/expression.h"

#include "platform/xbase/expr_node.h"
#include "platform/xbase/number_text.h"
#include "platform/xbase/table_impl.h"
#include "platform/xbase/text_util.h"

#include <charconv>
#include <cmath>

namespace xbase {

namespace detail {

// Evaluates the node through the accessor that fits its type and drops the value, so a null test
// costs as much as a full evaluation.
bool Node::isNull(const EvalContext &c) const
{
    double d;
    std::string s;
    switch (type) {
    case ExprType::Numeric:
        return !num(c, d);
    case ExprType::Date:
        return !date(c, d);
    case ExprType::String:
        return !str(c, s);
    case ExprType::Logical:
        return log(c) == Tri::Null;
    case ExprType::Other:
        return !raw(c, s);
    }
    return true;
}

namespace {

// Serves numbers and dates alike, since both travel as doubles. The type given to the constructor
// decides which accessor answers: a Date node returns false from num() without calling m_f, and a
// Numeric node does the same from date().
class NumNode : public Node
{
public:
    NumNode(ExprType t, NumFn f) : Node(t), m_f(std::move(f)) {}
    bool num(const EvalContext &c, double &out) const override { return type == ExprType::Numeric && m_f(c, out); }
    bool date(const EvalContext &c, double &out) const override { return type == ExprType::Date && m_f(c, out); }

private:
    NumFn m_f;
};

class StrNode : public Node
{
public:
    explicit StrNode(StrFn f) : Node(ExprType::String), m_f(std::move(f)) {}
    bool str(const EvalContext &c, std::string &out) const override
    {
        // Gives m_f an empty buffer, so an evaluator may append to out whatever the caller left in
        // it.
        out.clear();
        return m_f(c, out);
    }

private:
    StrFn m_f;
};

// Null travels inside the Tri result here, whereas the number and string nodes report it by
// returning false.
class LogNode : public Node
{
public:
    explicit LogNode(LogFn f) : Node(ExprType::Logical), m_f(std::move(f)) {}
    Tri log(const EvalContext &c) const override { return m_f(c); }

private:
    LogFn m_f;
};

// Plain field references read the record directly.
class FieldNode : public Node
{
public:
    // The index is a member of the base class, which a derived constructor cannot set in its
    // initializer list, hence the assignment in the body.
    FieldNode(ExprType t, int f) : Node(t) { field = f; }
    // Writes out just when the field has a value. On false the caller must not read out, which may
    // still be uninitialized.
    bool num(const EvalContext &c, double &out) const override
    {
        const auto v = c.table.number(field, c.rec);
        if (v)
            out = *v;
        return v.has_value();
    }
    bool date(const EvalContext &c, double &out) const override
    {
        const auto v = c.table.date(field, c.rec);
        if (v)
            out = *v;
        return v.has_value();
    }
    bool str(const EvalContext &c, std::string &out) const override
    {
        // The null bit has to be asked first, because the text fetched below is taken as it comes,
        // with no null state of its own. Without this test a null field would pass for a string.
        if (c.table.nullBit(c.table.column(field), c.rec))
            return false;
        out = c.table.text(field, c.rec);
        return true;
    }
    Tri log(const EvalContext &c) const override
    {
        const auto v = c.table.logical(field, c.rec);
        // Maps an absent value to Null, so that AND, OR and NOT can treat it apart from .F.
        return v ? (*v ? Tri::True : Tri::False) : Tri::Null;
    }
    // Gives the stored bytes without conversion. This is the accessor evaluateAt uses for fields
    // of type Other.
    bool raw(const EvalContext &c, std::string &out) const override
    {
        if (c.table.nullBit(c.table.column(field), c.rec))
            return false;
        out = c.table.bytes(field, c.rec);
        return true;
    }
};

} // namespace

NodeP makeNumeric(NumFn f)
{
    return std::make_shared<NumNode>(ExprType::Numeric, std::move(f));
}

NodeP makeDate(NumFn f)
{
    return std::make_shared<NumNode>(ExprType::Date, std::move(f));
}

NodeP makeString(StrFn f)
{
    return std::make_shared<StrNode>(std::move(f));
}

NodeP makeLogical(LogFn f)
{
    return std::make_shared<LogNode>(std::move(f));
}

// A text has no more characters than bytes, so the character count is taken just when the byte
// size exceeds the limit. Short strings cost one comparison, and a long multi-byte text is still
// judged by characters.
void checkLength(const std::string &s)
{
    if (s.size() > kMaxStringLength && charCount(s) > kMaxStringLength)
        throw Error("The result of the expression is longer than 1,000,000 characters");
}

const char *typeName(ExprType t)
{
    switch (t) {
    case ExprType::Logical:
        return "logical";
    case ExprType::Numeric:
        return "numeric";
    case ExprType::Date:
        return "date";
    case ExprType::String:
        return "string";
    case ExprType::Other:
        return "binary";
    }
    return "";
}

// Trailing blanks are dropped on both sides, so "AB  " and "AB" give 0. The rest is compared as
// unsigned bytes, which for UTF-8 is code point order, and the result is reduced to -1, 0 or 1.
int compareTexts(std::string_view a, std::string_view b)
{
    a = trimRight(a);
    b = trimRight(b);
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- lexer -------------------------------------------------------------------

namespace {

// The spellings of a logical operator share one kind: NOT, .NOT. and ! all become Not. The
// remaining operators are Op and are told apart by their text.
enum class Tok { End, Number, String, Name, LParen, RParen, Comma, Op, True, False, Not, And, Or };

struct Token
{
    Tok kind = Tok::End;
    int pos = 0; // 1-based
    std::string text;
    double number = 0;
};

// Plain ASCII ranges keep the test independent of the locale. A letter outside ASCII starts no
// token and ends in the lexer's syntax error.
bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Turns the text into tokens in one pass and closes the list with an End token. On the first bad
// character or literal it fills err and returns false, leaving the tokens found so far in out.
bool lex(std::string_view text, std::vector<Token> &out, CompileError &err)
{
    std::size_t i = 0;
    // Takes a 0-based byte offset and stores it 1-based. It returns false so that a caller can
    // write return fail(...).
    const auto fail = [&](CompileError::Code code, std::size_t at, std::string message) {
        err.code = code;
        err.position = static_cast<int>(at) + 1;
        err.message = std::move(message);
        return false;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        Token t;
        t.pos = static_cast<int>(i) + 1;
        if (isDigit(c) || (c == '.' && i + 1 < text.size() && isDigit(text[i + 1]))) {
            std::size_t j = i;
            while (j < text.size() && isDigit(text[j]))
                ++j;
            // A dot followed by a letter is left alone because it may open a dotted word. In
            // "18.AND." the number is 18 and .AND. follows, while in "18.5" and "18. " the dot
            // belongs to the number.
            if (j < text.size() && text[j] == '.' && !(j + 1 < text.size() && isNameStart(text[j + 1]))) {
                ++j;
                while (j < text.size() && isDigit(text[j]))
                    ++j;
            }
            // Looks ahead with k and moves j just when a digit follows the optional sign. "1E5" is
            // taken whole; for "1E+" j stays on the E, which the check after the conversion then
            // rejects.
            if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
                std::size_t k = j + 1;
                if (k < text.size() && (text[k] == '+' || text[k] == '-'))
                    ++k;
                if (k < text.size() && isDigit(text[k])) {
                    while (k < text.size() && isDigit(text[k]))
                        ++k;
                    j = k;
                }
            }
            const std::string_view num = text.substr(i, j - i);
            double value = 0;
            // std::from_chars ignores the locale, so the decimal sign is "." on each system. A
            // value out of range for a double, such as 1E999, comes back as an error and is
            // reported as an invalid number.
            const auto res = std::from_chars(num.data(), num.data() + num.size(), value, std::chars_format::general);
            if (res.ec != std::errc() || res.ptr != num.data() + num.size() || !std::isfinite(value))
                return fail(CompileError::InvalidNumber, i, "Invalid number " + std::string(num));
            // A number must not run into a name or a second fraction. Otherwise "12AB" would split
            // into 12 and AB, and "1.2.3" into 1.2 and .3; here the error points at the A or at
            // the second dot.
            if (j < text.size()
                && (isNameChar(text[j]) || (text[j] == '.' && j + 1 < text.size() && isDigit(text[j + 1]))))
                return fail(CompileError::InvalidNumber, j, "Invalid number " + std::string(text.substr(i, j - i + 1)));
            t.kind = Tok::Number;
            t.number = value;
            i = j;
        } else if (c == '\'' || c == '"' || c == '[') {
            // There is no escape inside a string: the next closing character ends it. A quote can
            // be part of the text by choosing another delimiter, as in ["it's"]. Brackets do not
            // nest.
            const char close = c == '[' ? ']' : c;
            const std::size_t end = text.find(close, i + 1);
            if (end == std::string_view::npos)
                return fail(CompileError::UnterminatedString, i, "Unterminated string");
            t.kind = Tok::String;
            t.text = std::string(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (isNameStart(c)) {
            std::size_t j = i;
            while (j < text.size() && isNameChar(text[j]))
                ++j;
            // Names are folded to upper case here, so the parser compares and looks them up in one
            // form. NOT, AND and OR become operators, so a field with such a name cannot be
            // reached by it.
            t.text = upperAscii(text.substr(i, j - i));
            if (t.text == "NOT")
                t.kind = Tok::Not;
            else if (t.text == "AND")
                t.kind = Tok::And;
            else if (t.text == "OR")
                t.kind = Tok::Or;
            else
                t.kind = Tok::Name;
            i = j;
        } else if (c == '.') {
            // The word runs from this dot to the next one, both included, so ".t." becomes ".T.".
            // Without a second dot the word stays empty, matches nothing and fails, which is why
            // end is valid where i is set from it.
            const std::size_t end = text.find('.', i + 1);
            const std::string word = end == std::string_view::npos ? std::string() : upperAscii(text.substr(i, end - i + 1));
            if (word == ".T.")
                t.kind = Tok::True;
            else if (word == ".F.")
                t.kind = Tok::False;
            else if (word == ".NOT.")
                t.kind = Tok::Not;
            else if (word == ".AND.")
                t.kind = Tok::And;
            else if (word == ".OR.")
                t.kind = Tok::Or;
            else
                return fail(CompileError::Syntax, i, "Syntax error at \".\"");
            i = end + 1;
        } else if (c == '(' || c == ')' || c == ',') {
            t.kind = c == '(' ? Tok::LParen : c == ')' ? Tok::RParen : Tok::Comma;
            ++i;
        } else {
            const std::string_view rest = text.substr(i);
            // Two-character operators stand first because the first match wins. With "<" ahead of
            // "<=", the text "A<=B" would give "<" and then a stray "=".
            static const char *const ops[] = {"**", "==", "<>", "!=", "<=", ">=", "+", "-", "*", "/",
                                              "%",  "^",  "=",  "#",  "<",  ">",  "$"};
            bool found = false;
            for (const char *op : ops) {
                if (rest.substr(0, std::char_traits<char>::length(op)) == op) {
                    t.kind = Tok::Op;
                    t.text = op;
                    i += t.text.size();
                    found = true;
                    break;
                }
            }
            // Tried after the table, so that "!=" is taken as a comparison and just a lone "!"
            // means NOT.
            if (!found && c == '!') {
                t.kind = Tok::Not;
                ++i;
                found = true;
            }
            if (!found) {
                if (c == '&')
                    return fail(CompileError::Syntax, i, "Macro substitution (&) is not supported");
                // Decodes the whole code point, so the message shows a full character instead of
                // the first byte of a multi-byte one. The decoder advances the copy p, while i
                // stays put for the position.
                std::string ch;
                std::size_t p = i;
                appendCodePoint(ch, nextCodePoint(text, p));
                return fail(CompileError::Syntax, i, "Syntax error at \"" + ch + "\"");
            }
        }
        out.push_back(std::move(t));
    }
    // The End token sits one past the text, so an expression that stops early is reported there:
    // "AGE >=" has 6 characters and gives position 7.
    Token end;
    end.kind = Tok::End;
    end.pos = static_cast<int>(text.size()) + 1;
    out.push_back(end);
    return true;
}

// ---- parser ------------------------------------------------------------------

class Parser
{
public:
    // Keeps references to the tokens, the table and the error, so they have to outlive the parser.
    // The nodes it returns hold no reference to the tokens.
    Parser(const std::vector<Token> &tokens, const TableImpl &table, CompileError &err)
        : m_tokens(tokens), m_table(table), m_err(err)
    {
    }

    // Parses one complete expression and insists that nothing is left over. A stray ")" gets a
    // message of its own, because the grammar rules stop at it without complaint.
    NodeP parse()
    {
        NodeP n = orExpr();
        if (!n)
            return nullptr;
        if (peek().kind != Tok::End) {
            if (peek().kind == Tok::RParen)
                return fail(CompileError::Parenthesis, peek().pos, "Unbalanced parentheses: \")\" without \"(\"");
            return fail(CompileError::Syntax, peek().pos, "Syntax error: operator expected");
        }
        return n;
    }

private:
    const Token &peek() const { return m_tokens[m_idx]; }
    // No rule takes the End token, since each call follows a check of the kind. That keeps m_idx
    // inside the vector, and peek() needs no bounds test.
    const Token &take() { return m_tokens[m_idx++]; }

    // Keeps the first error. The innermost rule fails first and knows the exact place, so later
    // calls on the way out must not overwrite it. The null result is what tells the callers to
    // stop.
    NodeP fail(CompileError::Code code, int pos, std::string message)
    {
        if (m_err.code == CompileError::None) {
            m_err.code = code;
            m_err.position = pos;
            m_err.message = std::move(message);
        }
        return nullptr;
    }

    // Counts one nesting level for as long as the enclosing scope lives, so each early return also
    // gives the level back.
    struct Depth
    {
        explicit Depth(int &d) : m_d(d) { ++m_d; }
        ~Depth() { --m_d; }
        int &m_d;
    };

    // Called right after a Depth guard has counted the new level: 200 nested levels pass and the
    // 201st fails. NOT, unary signs, parentheses and function calls share the counter, since these
    // are the places where the parser recurses.
    bool tooDeep(int pos)
    {
        if (m_depth > kMaxExpressionDepth) {
            fail(CompileError::TooDeep, pos, "The expression is nested too deeply");
            return true;
        }
        return false;
    }

    // Builds the message from both operand types, so a and b must not be null.
    NodeP mismatch(const Token &op, const NodeP &a, const NodeP &b)
    {
        return fail(CompileError::TypeMismatch, op.pos,
                    "Operator " + op.text + " cannot combine " + typeName(a->type) + " and " + typeName(b->type)
                        + " values");
    }

    // Loosest level of the grammar, and the entry point for parentheses and function arguments.
    // Each level calls the next tighter one for its operands and folds repeated operators to the
    // left. A null node means the error is already set.
    NodeP orExpr()
    {
        NodeP left = andExpr();
        while (left && peek().kind == Tok::Or) {
            const Token op = take();
            NodeP right = andExpr();
            if (!right)
                return nullptr;
            if (left->type != ExprType::Logical || right->type != ExprType::Logical)
                return fail(CompileError::TypeMismatch, op.pos, "OR needs logical operands");
            // The captures copy the node pointers, so the new node keeps its operands alive and
            // left can be reassigned for the next round.
            left = makeLogical([a = left, b = right](const EvalContext &c) {
                const Tri x = a->log(c);
                // .T. decides the result whatever the other side is, so the right operand is not
                // evaluated. With x .F. and y NULL neither side decides, and the result is NULL.
                if (x == Tri::True)
                    return Tri::True;
                const Tri y = b->log(c);
                if (y == Tri::True)
                    return Tri::True;
                return (x == Tri::Null || y == Tri::Null) ? Tri::Null : Tri::False;
            });
        }
        return left;
    }

    // Mirrors orExpr with the roles swapped: .F. on either side decides even against NULL, and .T.
    // with NULL gives NULL.
    NodeP andExpr()
    {
        NodeP left = notExpr();
        while (left && peek().kind == Tok::And) {
            const Token op = take();
            NodeP right = notExpr();
            if (!right)
                return nullptr;
            if (left->type != ExprType::Logical || right->type != ExprType::Logical)
                return fail(CompileError::TypeMismatch, op.pos, "AND needs logical operands");
            left = makeLogical([a = left, b = right](const EvalContext &c) {
                const Tri x = a->log(c);
                if (x == Tri::False)
                    return Tri::False;
                const Tri y = b->log(c);
                if (y == Tri::False)
                    return Tri::False;
                return (x == Tri::Null || y == Tri::Null) ? Tri::Null : Tri::True;
            });
        }
        return left;
    }

    // Sits above comparison(), so NOT A = B means NOT (A = B). It calls itself for the operand,
    // which lets NOT NOT A work and is why the depth is counted.
    NodeP notExpr()
    {
        if (peek().kind == Tok::Not) {
            Depth guard(m_depth);
            if (tooDeep(peek().pos))
                return nullptr;
            const Token op = take();
            NodeP operand = notExpr();
            if (!operand)
                return nullptr;
            if (operand->type != ExprType::Logical)
                return fail(CompileError::TypeMismatch, op.pos, "NOT needs a logical operand");
            return makeLogical([a = operand](const EvalContext &c) {
                const Tri x = a->log(c);
                // NULL stays NULL; turning it into .T. would let a negated condition accept
                // records whose value is unknown.
                return x == Tri::Null ? Tri::Null : (x == Tri::True ? Tri::False : Tri::True);
            });
        }
        return comparison();
    }

    static bool isComparison(const Token &t)
    {
        if (t.kind != Tok::Op)
            return false;
        return t.text == "=" || t.text == "==" || t.text == "<>" || t.text == "#" || t.text == "!=" || t.text == "<"
               || t.text == ">" || t.text == "<=" || t.text == ">=" || t.text == "$";
    }

    // Comparisons chain to the left: 1 < 2 = .T. compares the logical result of 1 < 2 with .T.
    // When compare() fails, left becomes null and ends the loop.
    NodeP comparison()
    {
        NodeP left = additive();
        while (left && isComparison(peek())) {
            const Token op = take();
            NodeP right = additive();
            if (!right)
                return nullptr;
            left = compare(op, left, right);
        }
        return left;
    }

    // Chooses the evaluator at compile time from the operator and the operand types, so evaluation
    // does no type checks.
    NodeP compare(const Token &op, const NodeP &a, const NodeP &b)
    {
        if (op.text == "$") {
            if (a->type != ExprType::String || b->type != ExprType::String)
                return mismatch(op, a, b);
            return makeLogical([a, b](const EvalContext &c) {
                std::string x, y;
                if (!a->str(c, x) || !b->str(c, y))
                    return Tri::Null;
                // find() reports an empty string at offset 0 of whatever text, so the empty case
                // is excluded: '' $ 'ABC' is .F.
                return (!x.empty() && y.find(x) != std::string::npos) ? Tri::True : Tri::False;
            });
        }
        // Both sides must have the same type, and binary values cannot be compared at all. This
        // leaves Numeric and Date for the default branch of the switch further down.
        if (a->type != b->type || a->type == ExprType::Other)
            return mismatch(op, a, b);
        enum { Eq, Exact, Ne, Lt, Gt, Le, Ge } kind;
        const std::string &o = op.text;
        kind = o == "=" ? Eq : o == "==" ? Exact : (o == "<>" || o == "#" || o == "!=") ? Ne : o == "<" ? Lt : o == ">" ? Gt : o == "<=" ? Le : Ge;
        // Takes two verdicts, because "=" on strings is not the same as cmp == 0. Just = and <>
        // look at prefixEqual; the other operators use the ordering. kind is captured by value
        // because the local is gone by evaluation time.
        const auto decide = [kind](int cmp, bool prefixEqual) {
            bool r = false;
            switch (kind) {
            case Eq:
                r = prefixEqual;
                break;
            case Exact:
                r = cmp == 0;
                break;
            case Ne:
                r = !prefixEqual;
                break;
            case Lt:
                r = cmp < 0;
                break;
            case Gt:
                r = cmp > 0;
                break;
            case Le:
                r = cmp <= 0;
                break;
            case Ge:
                r = cmp >= 0;
                break;
            }
            return r ? Tri::True : Tri::False;
        };
        switch (a->type) {
        case ExprType::String:
            return makeLogical([a, b, decide](const EvalContext &c) {
                std::string x, y;
                if (!a->str(c, x) || !b->str(c, y))
                    return Tri::Null;
                // With x "SMITH" and y "SM  ", right is "SM" and prefix is true, so = holds while
                // == does not, and > holds too because the order uses the full texts. A blank
                // right side is a prefix of each text, so = is then true.
                const std::string_view right = trimRight(y);
                const bool prefix = std::string_view(x).substr(0, right.size()) == right;
                return decide(compareTexts(x, y), prefix);
            });
        case ExprType::Logical:
            return makeLogical([a, b, decide](const EvalContext &c) {
                const Tri x = a->log(c), y = b->log(c);
                if (x == Tri::Null || y == Tri::Null)
                    return Tri::Null;
                // Turns .F. and .T. into 0 and 1, so .F. < .T. gives cmp -1.
                const int cmp = static_cast<int>(x == Tri::True) - static_cast<int>(y == Tri::True);
                return decide(cmp, cmp == 0);
            });
        default: {
            const bool isDate = a->type == ExprType::Date;
            return makeLogical([a, b, decide, isDate](const EvalContext &c) {
                double x, y;
                const bool okA = isDate ? a->date(c, x) : a->num(c, x);
                const bool okB = isDate ? b->date(c, y) : b->num(c, y);
                if (!okA || !okB)
                    return Tri::Null;
                const int cmp = x < y ? -1 : (x > y ? 1 : 0);
                return decide(cmp, cmp == 0);
            });
        }
        }
    }

    NodeP additive()
    {
        NodeP left = multiplicative();
        while (left && peek().kind == Tok::Op && (peek().text == "+" || peek().text == "-")) {
            const Token op = take();
            NodeP right = multiplicative();
            if (!right)
                return nullptr;
            left = addSub(op, left, right);
        }
        return left;
    }

    // Chooses the operation from the two operand types; a pair without a rule, such as number -
    // date, ends in mismatch(). Plus is captured as a bool, so the evaluators do not depend on the
    // token.
    NodeP addSub(const Token &op, const NodeP &a, const NodeP &b)
    {
        const bool plus = op.text == "+";
        const ExprType ta = a->type, tb = b->type;
        if (ta == ExprType::Numeric && tb == ExprType::Numeric)
            return makeNumeric([a, b, plus](const EvalContext &c, double &out) {
                double x, y;
                if (!a->num(c, x) || !b->num(c, y))
                    return false;
                out = plus ? x + y : x - y;
                return std::isfinite(out);
            });
        if (ta == ExprType::String && tb == ExprType::String)
            return makeString([a, b, plus](const EvalContext &c, std::string &out) {
                std::string y;
                if (!a->str(c, out) || !b->str(c, y))
                    return false;
                if (plus) {
                    out += y;
                } else {
                    // Moves the blanks of the left operand behind the right one: "AB  " - "C" has
                    // kept 2 and blanks 2 and gives "ABC  ". Both counts must be taken before the
                    // resize, which discards the blanks.
                    const std::size_t kept = trimRight(out).size();
                    const std::size_t blanks = out.size() - kept;
                    out.resize(kept);
                    out += y;
                    out.append(blanks, ' ');
                }
                // Checked after each concatenation, so a chain of them stops at the first result
                // that is too long.
                checkLength(out);
                return true;
            });
        if (ta == ExprType::Date && tb == ExprType::Numeric)
            return makeDate([a, b, plus](const EvalContext &c, double &out) {
                double x, y;
                if (!a->date(c, x) || !b->num(c, y))
                    return false;
                out = plus ? x + y : x - y;
                // A day number of magnitude 3.0e6 or more counts as NULL, as does an overflow, so
                // later date functions are not handed such a value by this node.
                return std::isfinite(out) && std::fabs(out) < 3.0e6;
            });
        if (plus && ta == ExprType::Numeric && tb == ExprType::Date)
            return makeDate([a, b](const EvalContext &c, double &out) {
                double x, y;
                if (!a->num(c, x) || !b->date(c, y))
                    return false;
                out = x + y;
                return std::isfinite(out) && std::fabs(out) < 3.0e6;
            });
        // The difference of two dates is a plain number of days, so the node is numeric and can go
        // on into further arithmetic.
        if (!plus && ta == ExprType::Date && tb == ExprType::Date)
            return makeNumeric([a, b](const EvalContext &c, double &out) {
                double x, y;
                if (!a->date(c, x) || !b->date(c, y))
                    return false;
                out = x - y;
                return true;
            });
        return mismatch(op, a, b);
    }

    // Accepts numbers alone. All three operators share one evaluator, told apart by the first
    // character of the operator.
    NodeP multiplicative()
    {
        NodeP left = power();
        while (left && peek().kind == Tok::Op && (peek().text == "*" || peek().text == "/" || peek().text == "%")) {
            const Token op = take();
            NodeP right = power();
            if (!right)
                return nullptr;
            if (left->type != ExprType::Numeric || right->type != ExprType::Numeric)
                return mismatch(op, left, right);
            const char o = op.text[0];
            left = makeNumeric([a = left, b = right, o](const EvalContext &c, double &out) {
                double x, y;
                if (!a->num(c, x) || !b->num(c, y))
                    return false;
                if (o == '*') {
                    out = x * y;
                } else {
                    // Covers / and % together: a zero divisor gives NULL before either is
                    // computed.
                    if (y == 0)
                        return false;
                    if (o == '/') {
                        out = x / y;
                    } else {
                        out = std::fmod(x, y);
                        // fmod takes the sign of the dividend, and this moves the result to the
                        // sign of the divisor. -7 % 3 gives -1 from fmod and then 2; 7 % -3 gives
                        // 1 and then -2. An exact 0 is left as it is.
                        if (out != 0 && ((out < 0) != (y < 0)))
                            out += y;
                    }
                }
                return std::isfinite(out);
            });
        }
        return left;
    }

    // Folds to the left, so 2^3^2 is (2^3)^2 = 64. The operands come from unary(), so a sign binds
    // tighter: -2^2 is 4, and 2^-1 is accepted.
    NodeP power()
    {
        NodeP left = unary();
        while (left && peek().kind == Tok::Op && (peek().text == "^" || peek().text == "**")) {
            const Token op = take();
            NodeP right = unary();
            if (!right)
                return nullptr;
            if (left->type != ExprType::Numeric || right->type != ExprType::Numeric)
                return mismatch(op, left, right);
            left = makeNumeric([a = left, b = right](const EvalContext &c, double &out) {
                double x, y;
                if (!a->num(c, x) || !b->num(c, y))
                    return false;
                out = std::pow(x, y);
                // pow gives NaN for a negative base with a fractional exponent and infinity for
                // 0^-1; both become NULL here.
                return std::isfinite(out);
            });
        }
        return left;
    }

    // Handles a run of signs by recursion, so each sign counts as a nesting level.
    NodeP unary()
    {
        if (peek().kind == Tok::Op && (peek().text == "-" || peek().text == "+")) {
            Depth guard(m_depth);
            if (tooDeep(peek().pos))
                return nullptr;
            const Token op = take();
            NodeP operand = unary();
            if (!operand)
                return nullptr;
            if (operand->type != ExprType::Numeric)
                return fail(CompileError::TypeMismatch, op.pos,
                            "Unary " + op.text + " needs a numeric operand, not " + typeName(operand->type));
            // Returns the operand node itself, so +AGE is still a field node with its index.
            if (op.text == "+")
                return operand;
            return makeNumeric([a = operand](const EvalContext &c, double &out) {
                if (!a->num(c, out))
                    return false;
                out = -out;
                return true;
            });
        }
        return primary();
    }

    // Reads a literal, a parenthesized expression or a name. Each failing case leaves its token in
    // place and reports that token's position.
    NodeP primary()
    {
        const Token &t = peek();
        switch (t.kind) {
        case Tok::Number: {
            const double v = take().number;
            return makeNumeric([v](const EvalContext &, double &out) {
                out = v;
                return true;
            });
        }
        case Tok::String: {
            std::string v = take().text;
            auto node = std::make_shared<StrNode>([v](const EvalContext &, std::string &out) {
                out = v;
                return true;
            });
            // Keeps the literal on the node as well, so its text is known at compile time without
            // evaluating anything.
            node->constantText = v;
            return node;
        }
        case Tok::True:
        case Tok::False: {
            const Tri v = take().kind == Tok::True ? Tri::True : Tri::False;
            return makeLogical([v](const EvalContext &) { return v; });
        }
        case Tok::LParen: {
            Depth guard(m_depth);
            if (tooDeep(t.pos))
                return nullptr;
            const Token open = take();
            NodeP inner = orExpr();
            if (!inner)
                return nullptr;
            if (peek().kind != Tok::RParen)
                return fail(CompileError::Parenthesis, peek().pos,
                            "Unbalanced parentheses: \"(\" at position " + std::to_string(open.pos) + " is not closed");
            take();
            // Parentheses add no node: the inner one is returned as it is, so ('X') still carries
            // its constantText.
            return inner;
        }
        case Tok::Name:
            return name();
        case Tok::End:
            return fail(CompileError::Syntax, t.pos, "Syntax error: the expression ends too early");
        case Tok::RParen:
            return fail(CompileError::Syntax, t.pos, "Syntax error: a value is expected before \")\"");
        default:
            return fail(CompileError::Syntax, t.pos, "Syntax error: a value is expected");
        }
    }

    // The token after the name decides its meaning: with "(" it is a function, even if a field has
    // the same name, otherwise a field. The token is copied because its text and position are
    // needed after the arguments.
    NodeP name()
    {
        const Token t = take();
        if (peek().kind == Tok::LParen) {
            Depth guard(m_depth);
            if (tooDeep(t.pos))
                return nullptr;
            const Token open = take();
            std::vector<FunctionArg> args;
            // An empty list is allowed, as in DATE(). After a comma another argument is required,
            // so a trailing comma fails in primary() at the ")".
            if (peek().kind != Tok::RParen) {
                for (;;) {
                    FunctionArg arg;
                    // Noted before the argument is parsed, so an error about it can point at its
                    // first token.
                    arg.position = peek().pos;
                    arg.node = orExpr();
                    if (!arg.node)
                        return nullptr;
                    args.push_back(std::move(arg));
                    if (peek().kind == Tok::Comma) {
                        take();
                        continue;
                    }
                    break;
                }
            }
            if (peek().kind != Tok::RParen) {
                if (peek().kind == Tok::End)
                    return fail(CompileError::Parenthesis, peek().pos,
                                "Unbalanced parentheses: \"(\" at position " + std::to_string(open.pos)
                                    + " is not closed");
                return fail(CompileError::Syntax, peek().pos, "Syntax error: \",\" or \")\" expected");
            }
            take();
            NodeP n = buildFunction(t.text, args, t.pos, m_table, m_err);
            // A null node without an error means the name is not known. If an error was set, such
            // as one about the arguments, it is passed on unchanged.
            if (!n && m_err.code == CompileError::None)
                return fail(CompileError::UnknownFunction, t.pos, "Unknown function " + t.text);
            return n;
        }
        // The field is bound to its index here, once. Evaluation uses the index alone, which is
        // why a changed table requires a new compile.
        const int f = m_table.owner.fieldIndex(t.text);
        if (f < 0)
            return fail(CompileError::UnknownName, t.pos, "Unknown field " + t.text);
        const Field &fi = m_table.owner.field(f);
        ExprType type = ExprType::Other;
        switch (fi.kind) {
        case FieldKind::Text:
        case FieldKind::WideText:
        case FieldKind::Memo:
            // Fields of type 'Q' are treated as bytes although their kind is textual, so string
            // operators reject them and they are read through raw().
            type = fi.type == 'Q' ? ExprType::Other : ExprType::String;
            break;
        case FieldKind::Integer:
        case FieldKind::Float:
        case FieldKind::Currency:
            type = ExprType::Numeric;
            break;
        case FieldKind::Logical:
            type = ExprType::Logical;
            break;
        case FieldKind::Date:
        case FieldKind::DateTime:
            type = ExprType::Date;
            break;
        case FieldKind::Blob:
            type = ExprType::Other;
            break;
        }
        auto node = std::make_shared<FieldNode>(type, f);
        // Integer, Float and Currency fields all become Numeric, so this flag keeps what the type
        // no longer tells.
        node->isIntegerField = fi.kind == FieldKind::Integer;
        return node;
    }

    const std::vector<Token> &m_tokens;
    const TableImpl &m_table;
    CompileError &m_err;
    // Index of the next token to be read; it moves forward through take() alone, so the parser
    // does not backtrack.
    std::size_t m_idx = 0;
    int m_depth = 0;
};

} // namespace
} // namespace detail

using detail::EvalContext;
using detail::Tri;

// Runs lexer and parser and binds the result to the table. Problems in the text are reported
// through result.error, and expression stays empty on each early return, so ok() is false. The
// table is kept by pointer and must outlive the expression.
CompileResult compile(std::string_view text, const Table &table)
{
    CompileResult result;
    detail::TableImpl &impl = table.impl();
    // Must come before parsing, since names are looked up among the fields of the open table.
    if (!impl.isOpen()) {
        result.error = {CompileError::UnknownName, 1, "The table is not open"};
        return result;
    }
    if (detail::trimBlanks(text).empty()) {
        result.error = {CompileError::Empty, 1, "The expression is empty"};
        return result;
    }
    std::vector<detail::Token> tokens;
    if (!detail::lex(text, tokens, result.error))
        return result;
    detail::Parser parser(tokens, impl, result.error);
    detail::NodeP root = parser.parse();
    if (!root) {
        // Makes sure that a failed parse carries an error code even if no rule recorded one.
        if (result.error.code == CompileError::None)
            result.error = {CompileError::Syntax, 1, "Syntax error"};
        return result;
    }
    // The tree is held through a shared pointer to const nodes, so copies of an Expression share
    // it. The generation is recorded for checkCurrent(), and the text is copied because the
    // caller's view may not last.
    Expression e;
    e.m_root = root;
    e.m_table = &table;
    e.m_type = root->type;
    e.m_generation = impl.generation;
    e.m_text = std::string(text);
    result.expression = std::move(e);
    result.error = {};
    return result;
}

// Field nodes hold indices found at compile time, and after a structural change an index could
// point at another column. A closed table or a different generation therefore throws instead of
// evaluating.
void Expression::checkCurrent() const
{
    const detail::TableImpl &impl = m_table->impl();
    if (!impl.isOpen() || impl.generation != m_generation)
        throw Error("The expression \"" + m_text + "\" must be compiled again: the table has changed");
}

bool Expression::evalLogical() const
{
    checkCurrent();
    const detail::TableImpl &impl = m_table->impl();
    // Comparing with True folds NULL into false, so a filter skips records where the condition is
    // unknown.
    return m_root->log(EvalContext{impl, impl.current(), impl.currentRecno()}) == Tri::True;
}

// Asks for a number whatever type() says, and an empty result stands for NULL. Callers who do not
// know the type should use evaluate(), which chooses the accessor by type.
std::optional<double> Expression::evalNumeric() const
{
    checkCurrent();
    const detail::TableImpl &impl = m_table->impl();
    double v;
    if (m_root->num(EvalContext{impl, impl.current(), impl.currentRecno()}, v))
        return v;
    return std::nullopt;
}

std::optional<std::string> Expression::evalString() const
{
    checkCurrent();
    const detail::TableImpl &impl = m_table->impl();
    std::string s;
    if (m_root->str(EvalContext{impl, impl.current(), impl.currentRecno()}, s))
        return s;
    return std::nullopt;
}

// Works as evalNumeric does but through the date accessor, which a computed numeric node answers
// with false.
std::optional<double> Expression::evalDate() const
{
    checkCurrent();
    const detail::TableImpl &impl = m_table->impl();
    double v;
    if (m_root->date(EvalContext{impl, impl.current(), impl.currentRecno()}, v))
        return v;
    return std::nullopt;
}

// Checks the table once and then hands the current record to evaluateAt, which does not check
// again.
Value Expression::evaluate() const
{
    checkCurrent();
    const detail::TableImpl &impl = m_table->impl();
    return evaluateAt(impl.current(), impl.currentRecno());
}

// Repeats no checkCurrent(), so a caller walking many records has to make sure beforehand that the
// expression still fits the table. The record bytes are used in place and must stay valid during
// the call.
Value Expression::evaluateAt(const unsigned char *record, unsigned recno) const
{
    const EvalContext c{m_table->impl(), record, recno};
    double d;
    std::string s;
    switch (m_type) {
    case ExprType::Logical: {
        const Tri t = m_root->log(c);
        return t == Tri::Null ? Value() : Value::logical(t == Tri::True);
    }
    case ExprType::Numeric:
        return m_root->num(c, d) ? Value::number(d) : Value();
    case ExprType::Date:
        return m_root->date(c, d) ? Value::date(d) : Value();
    case ExprType::String:
        return m_root->str(c, s) ? Value::string(std::move(s)) : Value();
    // Bytes are returned in a string value, so the caller needs type() to tell them from text.
    case ExprType::Other:
        return m_root->raw(c, s) ? Value::string(std::move(s)) : Value();
    }
    return {};
}

} // namespace xbase
