#pragma once
// Runs a clean-up step when it goes out of scope; an error of the step
// itself is dropped (the one already on its way, if any, is reported).
//
//   const AtScopeEnd record([] { RecordScriptCommand(code); });
#include <utility>

template <typename F>
class AtScopeEnd
{
public:
    explicit AtScopeEnd(F f) : m_f(std::move(f)) {}
    ~AtScopeEnd()
    {
        try {
            m_f();
        } catch (...) {
        }
    }
    AtScopeEnd(const AtScopeEnd &) = delete;
    AtScopeEnd &operator=(const AtScopeEnd &) = delete;

private:
    F m_f;
};
