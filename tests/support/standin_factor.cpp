// The factor-analysis program's stand-in (modes "factor" and
// "factor-garbage" of standin_program.cpp). It logs its folder and
// arguments, checks TOL2EFA.DAT strictly (exit 2 on a mismatch), prints a
// listing on standard output with a progress line and a form feed, writes
// scores for every record but the first it was given (TOL2EFA.USC named
// F1 F2, TOL2EFA.RSC named R1 R2: value record/2 and -record), memberships
// when a "-A" argument is present, and two files nobody reads. In
// "factor-garbage" the score files hold bytes that are no score file.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// The record numbers of the entries, or an empty list when the file is
// not as the program reads it.
bool readData(std::vector<long> &records)
{
    std::ifstream in("TOL2EFA.DAT", std::ios::binary);
    if (!in)
        return false;
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            return false;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.size() != 3 || lines[0].size() < 10)
        return false;
    const std::vector<std::string> header = words(lines[0]);
    if (header.size() != 2)
        return false;
    const long cases = std::atol(header[0].c_str());
    const std::size_t vars = static_cast<std::size_t>(std::atol(header[1].c_str()));
    if (words(lines[1]).size() != vars || lines[1].back() != ' ')
        return false;
    const std::vector<std::string> entries = words(lines[2]);
    if (vars == 0 || entries.size() != static_cast<std::size_t>(cases) * (vars + 1))
        return false;
    for (std::size_t i = 0; i < entries.size(); i += vars + 1)
        records.push_back(std::atol(entries[i].c_str()));
    return true;
}

void writeScores(const char *file, const char *names, const std::vector<long> &records, bool garbage)
{
    std::ofstream out(file, std::ios::binary);
    if (garbage) {
        out << "SCORES 2\r\nF1 F2\r\n1 0.5 zz\r\n\x01\x02\x03\r\n";
        return;
    }
    out << "SCORES 2\r\n" << names << "\r\n";
    std::set<long> seen;
    for (std::size_t i = 1; i < records.size(); ++i)
        if (records[i] != records[0] && seen.insert(records[i]).second)
            out << records[i] << ' ' << records[i] / 2.0 << '\t' << -records[i] << "\r\n";
}

} // namespace

int RunFactorStandIn(const std::string &mode, int argc, char **argv)
{
    const char *log = std::getenv("TOLVARA_STANDIN_LOG");
    if (log && *log) {
        std::ofstream out(log, std::ios::app);
        out << std::filesystem::current_path().string() << "\n";
        for (int i = 1; i < argc; ++i)
            out << argv[i] << "\n";
        out << "--\n";
    }
    std::vector<long> records;
    if (!readData(records))
        return 2;
    std::cout << "EXPLORATORY FACTOR ANALYSIS (stand-in)\n"
              << "EPI> iteration 3\n"
              << "\f\n"
              << "Variables:\t" << argc - 1 << " arguments\n";
    const bool garbage = mode == "factor-garbage";
    writeScores("TOL2EFA.USC", "F1 F2", records, garbage);
    writeScores("TOL2EFA.RSC", "R1 R2", records, garbage);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("-A", 0) == 0) {
            std::ofstream out("MEMBERSHIP.DAT", std::ios::binary);
            out << "MEMBERSHIP 1\r\nGROUP\r\n";
            for (long r : records)
                out << r << " 1\r\n";
        }
    std::ofstream("TOL2EFA.COR") << "not read\r\n";
    std::ofstream("MEMBERSHIPT.DAT") << "not read\r\n";
    return 0;
}
