/*
 * Splits one input into a description and data lines and drives the reader through decoding,
 * scanning, checking, planning and reading. Each step needs the result of the one before, so a
 * refusal ends the run early.
 */
#include "triple_s_fuzz_harness.h"

#include "io/triple_s_reader.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace triple_s_fuzz {

namespace {

class NullSink : public triple_s::ValueSink
{
public:
    void setNumber(int, double value) override { m_sum = m_sum + value; }
    void setText(int, std::string_view utf8) override { m_sum = m_sum + static_cast<double>(utf8.size()); }
    void setLogical(int, bool value) override { m_sum = m_sum + value; }

private:
    // The values are summed into a volatile so that the compiler cannot drop the work of reading
    // them.
    volatile double m_sum = 0;
};

} // namespace

void runInput(const uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    constexpr std::string_view separator = "\n--DATA--\n";
    // Without a separator split is npos: substr(0, npos) then takes the whole input as the
    // description, and there are no data lines.
    const std::size_t split = input.find(separator);
    const std::string_view description = input.substr(0, split);
    const std::string_view lines =
        split == std::string_view::npos ? std::string_view() : input.substr(split + separator.size());

    std::string text;
    if (!triple_s::decodeDescription(description, text))
        return;
    triple_s::Description d = triple_s::scanDescription(text);
    if (!d.valid || !triple_s::checkVariables(d.variables).isEmpty())
        return;
    triple_s::TablePlan plan;
    try {
        plan = triple_s::planTable(d.variables);
    } catch (const std::runtime_error &) {
        return;  // more fields than a table holds: refused with a message
    }
    triple_s::DataText reader(lines);
    NullSink sink;
    while (reader.nextLine())
        reader.readLine(plan.fields, sink);
}

} // namespace triple_s_fuzz
