// The item-analysis program's stand-in (mode "item" of
// standin_program.cpp). It logs its folder, refuses arguments, checks
// QUORIX.DAT strictly (the BOM, CR LF lines, line 1 ending in " V25", the
// same number of tab-separated columns on every further line; exit 2 on a
// mismatch), writes its listing TOLVARA.{ with a banner line first and,
// when " SAVE " is on line 1, SCORES.{ for every case but the second:
// case k scores 10 k + 0.5, written with a decimal comma.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::size_t columns(const std::string &line)
{
    std::size_t n = 1;
    for (char c : line)
        if (c == '\t')
            ++n;
    return n;
}

} // namespace

int RunItemStandIn(int argc, char **)
{
    const char *log = std::getenv("TOLVARA_STANDIN_LOG");
    if (log && *log) {
        std::ofstream out(log, std::ios::app);
        out << std::filesystem::current_path().string() << "\n" << argc - 1 << " arguments\n";
    }
    if (argc != 1)
        return 2;
    std::ifstream in("QUORIX.DAT", std::ios::binary);
    if (!in)
        return 2;
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    if (text.rfind("\xEF\xBB\xBF", 0) != 0)
        return 2;
    std::vector<std::string> lines;
    std::size_t start = 3;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            return 2;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.size() < 3 || lines[0].size() < 4 || lines[0].compare(lines[0].size() - 4, 4, " V25") != 0)
        return 2;
    const std::size_t width = columns(lines[1]);
    for (std::size_t i = 2; i < lines.size(); ++i)
        if (columns(lines[i]) != width)
            return 2;
    std::ofstream listing("TOLVARA.{", std::ios::binary);
    listing << "QUORIX stand-in banner\r\nITEM ANALYSIS REPORT\r\nItems:\t" << width << "\r\nCases:\t"
            << lines.size() - 3 << "\r\n";
    if ((lines[0] + " ").find(" SAVE ") != std::string::npos) {
        std::ofstream scores("SCORES.{", std::ios::binary);
        for (std::size_t k = 1; k + 2 < lines.size(); ++k)
            if (k != 2)
                scores << k << '\t' << 10 * k << ",5\r\n";
    }
    return 0;
}
