// The "mvsp" mode of the outside-program stand-in: plays the multivariate
// program. It checks what Tolvara hands it strictly and exits 2 on any
// mismatch:
//   - the arguments are exactly "/TOL" and one of /CLU /COR /PCO /PCA /DIV;
//   - TOL2MVSP.CNF has 70 lines ending in CR LF, line 1 is the current
//     folder with a "/" after it, reals, Booleans and integers where the
//     record has them, lines 34 to 36 alike;
//   - TOL2MVSP.MVS: a header of 50 characters "*L <cases> <variables> Data
//     from TOLVARA file", the names each followed by a blank, then as many
//     case lines as the header counts, each a label and one value per
//     variable.
// It appends its folder and arguments to TOLVARA_STANDIN_LOG and copies the
// two files beside the log (<log>.cnf, <log>.mvs). Then it writes
// TOL2MVSP.OUT with a tab, an "EPI>" line and a form-feed line; with
// TOLVARA_STANDIN_VARIANT "garbage" random bytes instead, with "fail" the
// listing and exit code 1.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string envText(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

// The file's lines, or false when a line does not end in CR LF.
bool readLines(const char *name, std::vector<std::string> &lines)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            return false;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return true;
}

std::vector<std::string> splitBlanks(const std::string &line)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

bool configSound()
{
    std::vector<std::string> l;
    if (!readLines("TOL2MVSP.CNF", l) || l.size() != 70)
        return false;
    if (l[0] != fs::current_path().string() + "/")
        return false;
    const std::regex real(R"(^[ -]\d\.\d{14}E[+-]\d{4}$)");
    const std::regex boolean("^[TF]$");
    const std::regex integer(R"(^-?\d+$)");
    const std::set<int> reals = {6, 18, 54, 67, 68};
    std::set<int> booleans = {62, 63, 66, 69};
    for (int i = 34; i <= 53; ++i)
        booleans.insert(i);
    const std::set<int> texts = {1, 2, 3, 4, 5, 13, 14, 15, 16, 17};
    for (int n = 1; n <= 70; ++n) {
        const std::string &line = l[std::size_t(n - 1)];
        if (reals.count(n) ? !std::regex_match(line, real)
            : booleans.count(n) ? !std::regex_match(line, boolean)
            : !texts.count(n) && !std::regex_match(line, integer))
            return false;
    }
    return l[33] == l[34] && l[34] == l[35];
}

bool dataSound()
{
    std::vector<std::string> l;
    if (!readLines("TOL2MVSP.MVS", l) || l.size() < 2 || l[0].size() != 50)
        return false;
    std::istringstream header(l[0]);
    std::string mark, rest;
    long cases = -1, variables = -1;
    header >> mark >> cases >> variables;
    std::getline(header, rest);
    if (mark != "*L" || cases < 0 || variables < 1 || rest.rfind(" Data from TOLVARA file", 0) != 0)
        return false;
    std::vector<std::string> names = splitBlanks(l[1]);
    if (names.back() != "")
        return false;
    names.pop_back();
    if (long(names.size()) != variables || long(l.size()) - 2 != cases)
        return false;
    for (std::size_t i = 2; i < l.size(); ++i) {
        const std::vector<std::string> fields = splitBlanks(l[i]);
        if (long(fields.size()) != variables + 1)
            return false;
        for (const std::string &f : fields)
            if (f.empty())
                return false;
    }
    return true;
}

} // namespace

int RunMvspStandIn(int argc, char **argv)
{
    const std::string log = envText("TOLVARA_STANDIN_LOG");
    {
        std::ofstream out(log, std::ios::app);
        out << fs::current_path().string() << "\n";
        for (int i = 1; i < argc; ++i)
            out << argv[i] << "\n";
    }
    if (!log.empty()) {
        for (const auto &[from, to] : {std::pair{"TOL2MVSP.CNF", ".cnf"}, std::pair{"TOL2MVSP.MVS", ".mvs"}})
            if (fs::exists(from))
                fs::copy_file(from, log + to, fs::copy_options::overwrite_existing);
    }
    const std::set<std::string> switches = {"/CLU", "/COR", "/PCO", "/PCA", "/DIV"};
    if (argc != 3 || std::string(argv[1]) != "/TOL" || !switches.count(argv[2]))
        return 2;
    if (!configSound() || !dataSound())
        return 2;

    const std::string variant = envText("TOLVARA_STANDIN_VARIANT");
    std::ofstream out("TOL2MVSP.OUT", std::ios::binary);
    if (variant == "garbage") {
        std::mt19937 random(4711);
        for (int i = 0; i < 4000; ++i)
            out.put(static_cast<char>(random() & 0xFF));
        return 0;
    }
    out << "MVSP listing " << argv[2] << "\r\n"
        << "Eigenvalues\t1.5\t0.5\r\n"
        << "EPI> internal line\r\n"
        << "\f\r\n"
        << "End of listing\r\n";
    return variant == "fail" ? 1 : 0;
}
