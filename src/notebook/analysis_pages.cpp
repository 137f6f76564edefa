/*
 * Keeps one page engine per analysis code in a table built on first use, so static initialisers
 * can register in whatever order they run.
 */
#include "notebook/analysis_pages.h"

#include <map>

namespace {

std::map<int, AnalysisPageEngine> &engines()
{
    static std::map<int, AnalysisPageEngine> table;
    return table;
}

} // namespace

bool RegisterAnalysisPage(int analysisType, AnalysisPageEngine engine)
{
    engines()[analysisType] = std::move(engine);
    return true;
}

AnalysisPageEngine AnalysisPageOf(int analysisType)
{
    const auto it = engines().find(analysisType);
    return it == engines().end() ? AnalysisPageEngine() : it->second;
}
