#pragma once
// Compiled expressions: a tree of typed nodes. Internal to the engine.
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace xbase::detail {

class TableImpl;

enum class Tri : uint8_t { False, True, Null };

struct EvalContext
{
    const TableImpl &table;
    const uint8_t *rec;
    uint32_t recno;
};

// Each node answers in its own type; false (or Tri::Null) means NULL.
class Node
{
public:
    explicit Node(ExprType t) : type(t) {}
    virtual ~Node() = default;

    ExprType type;
    int field = -1;            // the field a plain field reference reads
    bool isIntegerField = false;
    std::optional<std::string> constantText; // string literals

    virtual bool num(const EvalContext &, double &) const { return false; }
    virtual bool date(const EvalContext &, double &) const { return false; }
    virtual bool str(const EvalContext &, std::string &) const { return false; }
    virtual Tri log(const EvalContext &) const { return Tri::Null; }
    // Bytes of an Other-typed value (a blob field).
    virtual bool raw(const EvalContext &, std::string &) const { return false; }

    bool isNull(const EvalContext &c) const;
};

using NodeP = std::shared_ptr<const Node>;

using NumFn = std::function<bool(const EvalContext &, double &)>;
using StrFn = std::function<bool(const EvalContext &, std::string &)>;
using LogFn = std::function<Tri(const EvalContext &)>;

NodeP makeNumeric(NumFn f);
NodeP makeDate(NumFn f);
NodeP makeString(StrFn f);
NodeP makeLogical(LogFn f);

// Throws Error when a string result is longer than the language allows.
void checkLength(const std::string &s);

// Functions of the language. Arguments arrive compiled; a builder checks
// their number and types and returns the node, or fills `error`.
struct FunctionArg
{
    NodeP node;
    int position = 0;
};

NodeP buildFunction(const std::string &upperName, std::vector<FunctionArg> &args, int position,
                    const TableImpl &table, CompileError &error);

// "numeric", "string"... for messages.
const char *typeName(ExprType t);

// Unicode case mapping (the C.UTF-8 tables of the C library).
std::string lowerText(std::string_view s);
std::string upperText(std::string_view s);

// Comparison of strings by code point with trailing blanks ignored.
int compareTexts(std::string_view a, std::string_view b);

} // namespace xbase::detail
